// The copy history as the run's copied-offers sink: the close hands it the package's offers, and it
// records them in the history database of the run directory. It opens the database only then, so a run
// that writes no package never touches it, and a database that cannot be opened or written costs the
// close one log line, never the copy.
#pragma once

#include <chrono>
#include <filesystem>

#include "generation/copied_offer.h"
#include "history/copy_history.h"

namespace quorvane::history {

class HistoryRecorder : public generation::CopiedOffersSink {
  public:
    explicit HistoryRecorder(std::filesystem::path database_path,
                             std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout)
        : path_(std::move(database_path)), busy_timeout_(busy_timeout) {}

    std::optional<std::string> record(std::string_view package_path, settings::PackageFormat format,
                                      const std::vector<generation::CopiedOffer>& offers) override;

  private:
    std::filesystem::path path_;
    std::chrono::milliseconds busy_timeout_;
};

}  // namespace quorvane::history
