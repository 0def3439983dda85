// The process-wide state that the subsystems share. Created empty at start and alive until the process
// ends; nothing of it is saved except through the settings file.
//
// The navigation bar and the tray icon are window objects; the desktop program keeps them beside its main
// window rather than here, so this record stays free of any window toolkit.
#pragma once

#include <memory>
#include <string>

#include "credentials/credential_pool.h"
#include "itemlist/item_list.h"
#include "listing/busy_state.h"
#include "listing/listing_plan.h"
#include "settings/options.h"

namespace quorvane::generation {
class GenerationRun;
}

namespace quorvane::app {

struct AppState {
    // Filled once at start-up by the credential bootstrap; read by the generation workers without a lock.
    credentials::CredentialPool credentials;
    // Written on the window thread only.
    listing::ListingMode listing_mode = listing::ListingMode::None;
    listing::ListingPlan listing_plan;
    // Whether a generation run or a classification/crawl is in progress: the add button (kAddButton,
    // "添加到列表") is enabled only when neither is (window::refresh_add_button). Atomic: a run's end is
    // seen on a worker thread.
    listing::BusyState busy;
    // The package file (GBK path text), shown by the save path box (kSavePathBox): set at start-up
    // and by the "更改" button (with the folder and base name below), changed by the user's edits of the
    // box; a run takes it when it starts. Written and read on the window thread.
    std::string save_path;
    // Derived from the save path when the program sets it (start-up, the "更改" button). A run does not read
    // them: it derives its folders from save_path as it is at its start (generation::RunInputs::location).
    std::string save_folder;
    std::string base_name;
    settings::Options options;
    // The item list's rows; the desktop program's list view shows them.
    itemlist::ItemList items;
    // The current (or last) generation run. Shared, because a stopped run's workers may still be unwinding
    // when the next run starts.
    std::shared_ptr<generation::GenerationRun> run;
};

}  // namespace quorvane::app
