// A thin owner of SQLite handles: the connection and its prepared statements close when they go out of
// scope, values are only ever bound (never spliced into SQL text), and every failure is a status with
// SQLite's own message rather than an exception.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::history {

class Statement;

class Database {
  public:
    // Opens (creating it when missing) the database file, sets the busy time-out and switches to
    // write-ahead logging. Nothing, and `error` set, when the file cannot be opened as a database.
    static std::optional<Database> open(const std::filesystem::path& path,
                                        std::chrono::milliseconds busy_timeout, std::string& error);

    // Runs SQL without parameters, every statement of it (schema statements, transaction control); false
    // with error() set.
    bool execute(std::string_view sql);
    // A prepared statement; nothing with error() set.
    std::optional<Statement> prepare(std::string_view sql);
    // SQLite's message for the last failure on this connection.
    std::string error() const;

    sqlite3* handle() const { return connection_.get(); }

  private:
    struct Closer {
        void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
    };
    explicit Database(sqlite3* connection) : connection_(connection) {}

    std::unique_ptr<sqlite3, Closer> connection_;
};

class Statement {
  public:
    // Binds parameter `index` (1-based); a text is bound as it is, for the statement's life.
    void bind(int index, std::string_view text);
    void bind(int index, std::int64_t number);
    // Runs one step: true while a row is there. done() tells the end from a failure.
    bool step();
    bool done() const { return last_ == SQLITE_DONE; }
    // Runs the statement to its end; true when it finished without failure.
    bool run();
    // Clears the bindings' values and makes the statement ready to run again.
    void reset();

    std::string text(int column) const;
    std::int64_t number(int column) const;

  private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}

    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
    int last_ = SQLITE_OK;
};

// A transaction that rolls back unless committed. BEGIN IMMEDIATE takes the write lock at once, so a busy
// database is seen (and waited for) at the start rather than at the commit.
class Transaction {
  public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return begun_; }
    bool commit();

  private:
    Database& database_;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace quorvane::history
