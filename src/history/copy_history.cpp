/*
 * Keeps the copy history in SQLite. open() makes the folder, opens the database and runs
 * migrate(), which applies each schema step the file's user_version lacks, one transaction per
 * step. The write methods (record, add_checks) reuse one prepared insert per row inside one
 * transaction and commit once. The read methods select kRecordColumns and build HistoryRecord
 * values through read_record. Texts arrive in GBK and are stored as UTF-8 (utf8() on the way in,
 * gbk() on the way out), and every failing method copies the connection's message into error_
 * through fail().
 */
#include "history/copy_history.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "common/encoding.h"
#include "common/files.h"
#include "common/stamps.h"

namespace quorvane::history {

namespace {

// Each step takes the schema from version (index) to version (index + 1). A step is only ever added,
// never changed: files of every earlier version are brought up by running the steps they lack.
constexpr std::array<std::string_view, 1> kMigrations = {
    "CREATE TABLE copies ("
    " id INTEGER PRIMARY KEY,"
    " offer_id TEXT NOT NULL,"
    " address TEXT NOT NULL,"
    " shop TEXT NOT NULL,"
    " title TEXT NOT NULL,"
    " source_price TEXT NOT NULL,"
    " written_price TEXT NOT NULL,"
    " quantity TEXT NOT NULL,"
    " package TEXT NOT NULL,"
    " format INTEGER NOT NULL,"
    " copied_at TEXT NOT NULL,"
    " UNIQUE (offer_id, package));"
    "CREATE INDEX copies_by_time ON copies (copied_at);"
    "CREATE TABLE checks ("
    " id INTEGER PRIMARY KEY,"
    " offer_id TEXT NOT NULL,"
    " checked_at TEXT NOT NULL,"
    " price TEXT NOT NULL,"
    " quantity TEXT NOT NULL,"
    " state TEXT NOT NULL);"
    "CREATE INDEX checks_by_offer ON checks (offer_id, checked_at);",
};

// This order must match three things: the indices read_record reads (0 is offer_id, 9 is
// copied_at), the ten placeholders bound in record(), and the SELECTs. Changing one means changing
// all three.
constexpr std::string_view kRecordColumns =
    "offer_id, address, shop, title, source_price, written_price, quantity, package, format, copied_at";

std::string utf8(std::string_view gbk) {
    return common::gbk_to_utf8(gbk);
}

// Turns a UTF-8 text read from the file back into GBK. The parameter is taken by value so that an
// unchanged text is returned as it is.
std::string gbk(std::string text) {
    // Most of a record is ASCII (ids, prices, addresses, times): no conversion needed then.
    for (const char c : text) {
        // A byte of 0x80 or above only occurs in a multi-byte UTF-8 character. A price such as
        // "12.50" passes through untouched, while a title holding one Chinese character is
        // converted whole.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return common::utf8_to_gbk(text);
        }
    }
    return text;
}

// The format column is compared with ListingAssistant's number. Any other stored value, including
// one this program does not know, reads as TaobaoAssistant5.
HistoryRecord read_record(const Statement& row) {
    HistoryRecord record;
    record.offer.offer_id = gbk(row.text(0));
    record.offer.address = gbk(row.text(1));
    record.offer.shop = gbk(row.text(2));
    record.offer.title = gbk(row.text(3));
    record.offer.source_price = gbk(row.text(4));
    record.offer.written_price = gbk(row.text(5));
    record.offer.quantity = gbk(row.text(6));
    record.package = gbk(row.text(7));
    record.format = row.number(8) == static_cast<int>(settings::PackageFormat::ListingAssistant)
                        ? settings::PackageFormat::ListingAssistant
                        : settings::PackageFormat::TaobaoAssistant5;
    record.copied_at = gbk(row.text(9));
    return record;
}

// The records a prepared query gives; nothing when it fails.
std::optional<std::vector<HistoryRecord>> read_records(Statement& statement) {
    std::vector<HistoryRecord> records;
    while (statement.step()) {
        records.push_back(read_record(statement));
    }
    // The loop ends whenever step() gives false. The rows are returned only when done() confirms
    // the end was reached, so a query that stops short gives nothing rather than a partial list.
    if (!statement.done()) {
        return std::nullopt;
    }
    return records;
}

}  // namespace

std::filesystem::path history_path(const std::filesystem::path& run_directory) {
    return run_directory / "data" / "history.sqlite";
}

std::string history_time_now() {
    const std::tm now = common::local_now().time;
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The zero padding makes
    // these texts sort as the times they stand for, which the ">=" comparisons in the queries rely
    // on.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

bool is_day_text(std::string_view text) {
    // The shape is checked first: ten characters, dashes at 4 and 7, digits elsewhere. std::chrono
    // then decides whether the day exists, so month 13 or day 30 of month 02 are refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    // Only digits reach this lambda, so two digits give 0 to 99 and four give 0 to 9999. ok() then
    // rejects a month or day out of range.
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                          std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                          std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    return day.ok();
}

std::optional<CopyHistory> CopyHistory::open(const std::filesystem::path& path, std::string& error,
                                             std::chrono::milliseconds busy_timeout) {
    std::error_code ignored;
    // An error while making the folder is ignored here. Only the open's or the migration's reason
    // reaches `error`, each after the path shown as GBK.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::string reason;
    std::optional<Database> database = Database::open(path, busy_timeout, reason);
    const std::string shown = common::gbk_path_text(path);
    if (!database) {
        error = shown + " (" + reason + ")";
        return std::nullopt;
    }
    // The history takes the connection before migrating, so migrate() works on database_ and the
    // migrated history is then returned by move.
    CopyHistory history(std::move(*database));
    if (!history.migrate(reason)) {
        error = shown + " (" + reason + ")";
        return std::nullopt;
    }
    return history;
}

// user_version is read once outside any transaction, so a newer file is refused early. Each
// missing step then runs in its own transaction. With one step: a file at 0 runs step 0 and sets
// user_version=1, a file at 1 runs nothing, and a file at 2 is refused.
bool CopyHistory::migrate(std::string& error) {
    std::optional<Statement> version_query = database_.prepare("PRAGMA user_version");
    if (!version_query || !version_query->step()) {
        error = database_.error();
        return false;
    }
    const std::int64_t version = version_query->number(0);
    version_query.reset();
    if (version > static_cast<std::int64_t>(kMigrations.size())) {
        error = "schema version " + std::to_string(version) + " is newer than this program";
        return false;
    }
    for (auto step = static_cast<std::size_t>(version); step < kMigrations.size(); ++step) {
        Transaction transaction(database_);
        // Another program may have migrated meanwhile: the version is read again under the write lock.
        std::optional<Statement> again = database_.prepare("PRAGMA user_version");
        if (!transaction.begun() || !again || !again->step()) {
            error = database_.error();
            return false;
        }
        // Another connection already applied this step, so the step is skipped and the loop goes
        // on with the next.
        if (static_cast<std::size_t>(again->number(0)) > step) {
            continue;
        }
        again.reset();
        // The step's SQL and the new user_version are written in the same transaction, so they are
        // committed together. A failure returns before the commit.
        if (!database_.execute(kMigrations[step]) ||
            !database_.execute("PRAGMA user_version=" + std::to_string(step + 1)) || !transaction.commit()) {
            error = database_.error();
            return false;
        }
    }
    return true;
}

// Returns false so that callers can write `return fail();` or `commit() || fail()`.
bool CopyHistory::fail() {
    error_ = database_.error();
    return false;
}

// Each offer is bound, run and reset on one prepared insert inside one transaction. INSERT OR
// IGNORE with UNIQUE(offer_id, package) silently drops an offer already recorded for this package,
// and also a repeated offer within the same list.
bool CopyHistory::record(std::string_view package_path, settings::PackageFormat format,
                         const std::vector<generation::CopiedOffer>& offers, std::string_view copied_at) {
    Transaction transaction(database_);
    std::optional<Statement> insert = database_.prepare(
        "INSERT OR IGNORE INTO copies (" + std::string(kRecordColumns) + ") VALUES (?,?,?,?,?,?,?,?,?,?)");
    if (!transaction.begun() || !insert) {
        return fail();
    }
    // The package path is the same for every row, so it is converted once, outside the loop.
    const std::string package = utf8(package_path);
    for (const generation::CopiedOffer& offer : offers) {
        insert->bind(1, utf8(offer.offer_id));
        insert->bind(2, utf8(offer.address));
        insert->bind(3, utf8(offer.shop));
        insert->bind(4, utf8(offer.title));
        insert->bind(5, utf8(offer.source_price));
        insert->bind(6, utf8(offer.written_price));
        insert->bind(7, utf8(offer.quantity));
        insert->bind(8, package);
        insert->bind(9, static_cast<std::int64_t>(format));
        insert->bind(10, copied_at);
        // Returning here skips the commit, so the rows inserted so far are not committed.
        if (!insert->run()) {
            return fail();
        }
        // Readies the statement for the next row's bindings.
        insert->reset();
    }
    insert.reset();
    return transaction.commit() || fail();
}

std::optional<std::unordered_set<std::string>> CopyHistory::copied_ids() {
    // DISTINCT collapses the several packages of one offer into a single id.
    std::optional<Statement> query = database_.prepare("SELECT DISTINCT offer_id FROM copies");
    if (!query) {
        fail();
        return std::nullopt;
    }
    std::unordered_set<std::string> ids;
    while (query->step()) {
        ids.insert(gbk(query->text(0)));
    }
    if (!query->done()) {
        fail();
        return std::nullopt;
    }
    return ids;
}

std::optional<std::vector<HistoryRecord>> CopyHistory::records(const HistoryQuery& query) {
    // An empty search or date matches everything; both are bound, never spliced into the text. LIKE folds
    // ASCII letters without making a lowered copy of every title; the search's own "%", "_" and "\" are
    // escaped so that it is matched as the text it is. Ids grow with time, so the newest come first by id.
    std::optional<Statement> statement = database_.prepare(
        "SELECT " + std::string(kRecordColumns) +
        " FROM copies WHERE (?1 = '' OR title LIKE ?2 ESCAPE '\\' OR offer_id LIKE ?2 ESCAPE '\\')"
        " AND copied_at >= ?3 ORDER BY id DESC");
    if (!statement) {
        fail();
        return std::nullopt;
    }
    std::string pattern = "%";
    // The search is escaped after conversion to UTF-8. There, every byte of a non-ASCII character
    // is 0x80 or above and cannot be taken for "%", "_" or "\". For example, "50%_off" becomes
    // "%50\%\_off%" and matches only that literal text.
    for (const char c : utf8(query.search)) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    // ?1 is only compared with the empty text, so the unconverted search serves.
    statement->bind(1, query.search);
    statement->bind(2, pattern + "%");
    // A day "YYYY-MM-DD" is a prefix of each of that day's times and sorts before them, so
    // copied_at >= since keeps the whole day. An empty since is below every time.
    statement->bind(3, query.since);
    auto records = read_records(*statement);
    if (!records) {
        fail();
    }
    return records;
}

// The inner query takes each offer's largest id within the period, which is its newest row because
// ids grow with time. The outer query returns those rows oldest first, so an offer copied into
// three packages appears once, as its last copy.
std::optional<std::vector<HistoryRecord>> CopyHistory::latest_records(std::string_view since) {
    std::optional<Statement> statement = database_.prepare(
        "SELECT " + std::string(kRecordColumns) +
        " FROM copies WHERE id IN (SELECT max(id) FROM copies WHERE copied_at >= ?1 GROUP BY offer_id)"
        " ORDER BY id");
    if (!statement) {
        fail();
        return std::nullopt;
    }
    statement->bind(1, since);
    auto records = read_records(*statement);
    if (!records) {
        fail();
    }
    return records;
}

// Follows the same pattern as record(): one reused insert in one transaction. It is a plain
// INSERT, since each check is a new row. checked_at and state are bound as given, without
// conversion.
bool CopyHistory::add_checks(const std::vector<CheckRecord>& checks) {
    Transaction transaction(database_);
    std::optional<Statement> insert = database_.prepare(
        "INSERT INTO checks (offer_id, checked_at, price, quantity, state) VALUES (?,?,?,?,?)");
    if (!transaction.begun() || !insert) {
        return fail();
    }
    for (const CheckRecord& check : checks) {
        insert->bind(1, utf8(check.offer_id));
        insert->bind(2, check.checked_at);
        insert->bind(3, utf8(check.price));
        insert->bind(4, utf8(check.quantity));
        insert->bind(5, check.state);
        if (!insert->run()) {
            return fail();
        }
        insert->reset();
    }
    insert.reset();
    return transaction.commit() || fail();
}

}  // namespace quorvane::history
