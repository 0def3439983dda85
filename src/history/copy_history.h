// The copy history: every offer that reached a package, and every check the source watch made of one, in
// an SQLite database in the run directory (data/history.sqlite). The desktop program and the command-line
// program may use it at the same time: it runs in write-ahead-log mode, and a connection waits for
// another's write for up to its busy time-out before it gives up.
//
// Schema (PRAGMA user_version is its version; open() migrates an older file step by step):
//   copies(id, offer_id, address, shop, title, source_price, written_price, quantity, package, format,
//          copied_at), one row per offer and package (UNIQUE(offer_id, package)), so recording a package
//          twice (a resumed run after a kill) records each offer once;
//   checks(id, offer_id, checked_at, price, quantity, state), one row per check of the source watch.
// Texts are UTF-8 in the file and GBK at this interface; times are local "YYYY-MM-DD HH:MM:SS".
// Every value reaches SQL as a bound parameter.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "generation/copied_offer.h"
#include "history/sqlite_database.h"
#include "settings/options.h"

namespace quorvane::history {

inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

// data/history.sqlite below the run directory.
std::filesystem::path history_path(const std::filesystem::path& run_directory);
// The local time now as the history writes it.
std::string history_time_now();

// True for a day "YYYY-MM-DD" that exists on the calendar (the form of --since).
bool is_day_text(std::string_view text);

// One row of the copies table (GBK texts).
struct HistoryRecord {
    generation::CopiedOffer offer;
    std::string package;  // the package file's path
    settings::PackageFormat format = settings::PackageFormat::TaobaoAssistant5;
    std::string copied_at;
};

struct HistoryQuery {
    std::string search;  // GBK; empty: every record. Else the records whose title or offer id holds it
    std::string since;   // "YYYY-MM-DD"; empty: from the start
};

// One check of the source watch.
struct CheckRecord {
    std::string offer_id;
    std::string checked_at;
    std::string price;
    std::string quantity;
    std::string state;  // unchanged, price, quantity, title, gone, failed
};

class CopyHistory {
  public:
    // Opens the database at `path` (its folder is made when missing) and brings its schema up to date.
    // Nothing, with `error` (GBK) saying why, when it cannot be opened, is not a database of this program
    // or is newer than this program knows.
    static std::optional<CopyHistory> open(const std::filesystem::path& path, std::string& error,
                                           std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout);

    // Records the offers of one package in one transaction, each at most once for the package. False, with
    // error() set and nothing recorded, when the database cannot be written.
    bool record(std::string_view package_path, settings::PackageFormat format,
                const std::vector<generation::CopiedOffer>& offers, std::string_view copied_at);
    // The offer ids of every record.
    std::optional<std::unordered_set<std::string>> copied_ids();
    // The records matching the query, newest first.
    std::optional<std::vector<HistoryRecord>> records(const HistoryQuery& query);
    // The latest record of each offer copied since `since` ("YYYY-MM-DD", empty: all), oldest first.
    std::optional<std::vector<HistoryRecord>> latest_records(std::string_view since);
    // Stores checks in one transaction.
    bool add_checks(const std::vector<CheckRecord>& checks);

    // Why the last call failed (GBK).
    const std::string& error() const { return error_; }

  private:
    explicit CopyHistory(Database database) : database_(std::move(database)) {}
    bool migrate(std::string& error);
    bool fail();

    Database database_;
    std::string error_;
};

}  // namespace quorvane::history
