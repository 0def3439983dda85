/*
 * Owns a SQLite connection, its prepared statements and its transactions, and releases each one
 * when it goes out of scope. A Database from open() prepares Statements, which are bound, stepped
 * and then read column by column. A Transaction refers to one Database, which must outlive it.
 * Failures come back as false or an empty optional, together with SQLite's own message.
 */
#include "history/sqlite_database.h"

namespace quorvane::history {

std::optional<Database> Database::open(const std::filesystem::path& path,
                                       std::chrono::milliseconds busy_timeout, std::string& error) {
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(
        path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked, so a handle SQLite returns even on failure is still
    // closed by the owner when nothing is returned.
    Database database(connection);
    if (opened != SQLITE_OK) {
        // With no handle there is no connection to ask, so the message comes from the result code
        // alone.
        error = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(opened);
        return std::nullopt;
    }
    sqlite3_busy_timeout(connection, static_cast<int>(busy_timeout.count()));
    // The first statement reads the file: a file that is no database fails here. NORMAL keeps the
    // database consistent after a crash in WAL mode, and a commit costs no sync of its own.
    if (!database.execute("PRAGMA journal_mode=WAL") || !database.execute("PRAGMA synchronous=NORMAL") ||
        !database.execute("PRAGMA foreign_keys=ON")) {
        error = database.error();
        return std::nullopt;
    }
    return database;
}

// The view is copied into a std::string because sqlite3_exec reads NUL-terminated text.
bool Database::execute(std::string_view sql) {
    // sqlite3_exec runs every statement of the text (a migration holds several).
    return sqlite3_exec(connection_.get(), std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* prepared = nullptr;
    // The length is passed along, so the view need not end in a NUL.
    if (sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    return Statement(prepared);
}

std::string Database::error() const {
    return sqlite3_errmsg(connection_.get());
}

void Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away once this
    // returns.
    sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind(int index, std::int64_t number) {
    sqlite3_bind_int64(statement_.get(), index, number);
}

bool Statement::step() {
    last_ = sqlite3_step(statement_.get());
    return last_ == SQLITE_ROW;
}

bool Statement::run() {
    while (step()) {
    }
    return done();
}

void Statement::reset() {
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    last_ = SQLITE_OK;
}

std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    // Asked after sqlite3_column_text, so the count is for the text form just fetched; a NULL
    // value gives an empty string.
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), size);
}

std::int64_t Statement::number(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

Transaction::Transaction(Database& database) : database_(database) {
    begun_ = database_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (begun_ && !finished_) {
        database_.execute("ROLLBACK");
    }
}

bool Transaction::commit() {
    // A failed COMMIT leaves finished_ false, so the destructor still rolls back; when the
    // transaction never began, no COMMIT is sent.
    finished_ = begun_ && database_.execute("COMMIT");
    return finished_;
}

}  // namespace quorvane::history
