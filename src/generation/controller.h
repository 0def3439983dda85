// The generation controller: the handlers of the start button (kStartButton, 开始, "生成数据包"), the pause
// button (kPauseButton) and the stop button (kStopButton), the five workers
// that turn the item list's rows into package rows and pictures, the close of a run and the completion
// window.
//
// Data. The rows live in an itemlist::ItemList; a run takes the keys of the rows it processes when it
// starts, each worker reads its row's offer id and title from the list, and the close removes exactly the
// rows whose offers succeeded. Everything a run has to say goes through a RunReporter; a worker's reports
// go through a GuardedReporter checked against its run's stop flag, so a report of a stopped run's worker
// never takes effect, whenever it was made.
//
// The window's handlers of kStartButton, kPauseButton and kStopButton are in window/generation_handlers.h.
//
// Threads. start_run and show_completion run on the reporter's thread (the desktop's GUI thread). They never
// wait for a worker. Workers hand their reports to that thread, so it must keep serving them while a run is
// going. The reporter, the list and the transport must outlive every run's workers: before destroying them,
// wait on GenerationRun::wait_closed() of the last run (also of a stopped one).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "credentials/credential_pool.h"
#include "generation/generation_run.h"
#include "generation/package_location.h"
#include "generation/package_lock.h"
#include "generation/run_reporter.h"
#include "itemlist/item_list.h"
#include "settings/options.h"
#include "transport/transport.h"

namespace quorvane::generation {

inline constexpr int kMaximumRows = 1000;

enum class StartResult {
    Started,
    EmptyList,             // nothing happened
    NoSavePath,            // empty save path: message box "请检查保存的文件名是否正确！"
    TooManyRows,           // more than 1000 rows: the limit message box
    NoCredentials,         // the credential pool is empty (start-up would have ended the program)
    FolderNotWritable,     // a folder of the package takes no file: its message box (run_start.h)
    OverwriteDeclined,     // a package file is at the save path and is not to be replaced (run_start.h)
    UnfinishedRunPending,  // an unfinished run's journal is there and the front end neither continues
                           // nor discards it (the command line without --resume or --discard)
    JournalNotWritable,  // the run journal could not be created: message box "文件写入失败：" + its path
                         // (or, when a folder or a symbolic link stands in its place, a message saying so)
    PackageBusy,  // another run holds the package: message box "该数据包正在被另一个运行使用：" + path
    SettingsInvalid,  // a value of an active price or title rule does not read (Options::setting_problems):
                      // message box naming each key and value; nothing touched
};

// What the start checks decide besides their result: whether an unfinished run is continued, and the lock
// of the package (package_lock.h) that the run holds from then on.
struct StartDecision {
    bool resume = false;
    std::shared_ptr<PackageLock> lock;
};

// What a run starts from besides the list: the program's values at the moment of the start.
struct RunInputs {
    credentials::CredentialPool credentials;
    std::string api_gateway;  // host[:port]
    int api_timeout_seconds = 90;
    // The package file (GBK path text) as it is when the run starts; empty, or without a base name: the
    // run does not start. The picture folder and the journal are derived from it (location()).
    std::string save_path;
    // Live values, alive for the whole process; the run reads the options as it goes and clears
    // busy->generation_running when it closes. Either may be null (tests).
    const settings::Options* options = nullptr;
    listing::BusyState* busy = nullptr;
    // Continue the unfinished run whose journal is at the package (find_unfinished_run): its offers are
    // taken off the list as succeeded, its settings are used. False: any such journal is replaced. The
    // start checks may change it.
    bool resume = false;
    // The close removes the journal once the package is durable. A front end that has more to do after the
    // close (the command-line program rewrites the list file) keeps it and removes it itself afterwards,
    // so a kill in between leaves a journal that continues to the same package.
    bool close_removes_journal = true;
    // The front end's checks of the start (run_start.h), run once the list and the save path have passed
    // theirs and before any row, file or request is touched; anything but Started and the run does not
    // start, with that result. They decide whether an unfinished run is continued (`resume`, starting as
    // the field above) and take the package's lock. Empty: no checks.
    std::function<StartResult(StartDecision& decision)> start_checks;
    // A finished run whose close was cut short after its package was written (its journal says so) is
    // closed at this start: its offers leave `items`, then this is called with the rows that left, for a
    // front end that keeps the list elsewhere too (the command line rewrites its list file); false keeps
    // the journal for the next start. Empty: nothing more to do.
    std::function<bool(const std::vector<itemlist::ItemRow>& delivered)> rows_delivered;

    PackageLocation location() const { return derive_location(save_path); }
};

// The journal an unfinished run of the same package left (a kill, a crash, a stop): where it is and how
// many offers it holds. Nothing when there is none, it holds no offer, its package was written (that run
// is finished), or there is no save path.
struct UnfinishedRun {
    std::string journal_path;  // GBK
    int offers = 0;
};
std::optional<UnfinishedRun> find_unfinished_run(std::string_view save_path, const PackageLocation& location);

// After a stop (no offer is added to the journal any more): the log line saying that the stopped run's
// journal stays for the next start, with how many offers; nothing, and the journal removed, when it holds
// none. The run's lock of the package goes.
std::optional<std::string> keep_stopped_run_journal(GenerationRun& run);

// The start of a run without a window: checks the list and the save path (message boxes through the
// reporter), runs inputs.start_checks, removes the rows without an offer id, logs the count, builds the
// run's snapshot, creates the package folder and the run journal (or reopens the unfinished run's when it
// is continued) and starts five workers. On Started, `run` is the new run.
StartResult start_run(const RunInputs& inputs, itemlist::ItemList& items, RunReporter& reporter,
                      transport::Transport& transport, std::shared_ptr<GenerationRun>& run);

// The body of worker `worker_number` (1 to 5). Started by start_run; exposed for tests.
void run_worker(std::shared_ptr<GenerationRun> run, int worker_number, RunReporter& reporter,
                transport::Transport& transport);

// The close of a run, on the thread of the worker that finished fifth (`row`: the last row it
// processed), in steps: the package file written from the journal through the hyperlink pass; the package
// written step (record_package_written: the journal records that the package is durable); the successful
// rows removed from the list; the journal removed (unless the front end does it); the package's lock
// released (likewise); then reporter.run_closed. A package that cannot be written is logged and shown in a
// message box, and the rows stay. `reporter` must be guarded by the run's stop flag (the worker's own).
// Stops before the package write when the run was stopped; from the write on, the close is no longer
// stopped.
void finish_run(GenerationRun& run, int worker_number, int row, RunReporter& reporter);

// The package written step of the close: once the package is durable, the journal records it, so a run
// killed after this point is finished by the next start rather than continued (no offer twice).
void record_package_written(GenerationRun& run);

}  // namespace quorvane::generation
