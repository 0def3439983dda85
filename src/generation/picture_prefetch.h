// The fast picture mode's fetch: the pictures a stage is about to ask for, fetched together beforehand.
//
// A stage lists the addresses it will fetch (in its own order, an address as often as it will ask for it);
// fetch() fetches each address once, several at a time, and keeps the answers. The stage then runs as in
// the normal mode, asking address by address: take() hands out a kept answer as many times as the address
// was listed, after which the address is fetched again on its own (a retry after a failure), as it is in
// the normal mode. So the stage's names, writes and log lines keep the normal mode's order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "generation/picture_answer.h"
#include "transport/transport.h"

namespace quorvane::generation {

// Pictures an offer's worker fetches at once.
inline constexpr std::size_t kParallelPictures = 4;

class PicturePrefetch {
  public:
    // GETs of picture addresses, answered in their order (an error page is no picture, as for one GET).
    using FetchMany = std::function<std::vector<PictureAnswer>(const std::vector<std::string>& addresses)>;

    explicit PicturePrefetch(FetchMany fetch_many) : fetch_many_(std::move(fetch_many)) {}

    // Fetches the listed addresses, each once, and keeps their answers for take(); answers still kept from
    // an earlier list are dropped.
    void fetch(const std::vector<std::string>& addresses);
    // The kept answer of `address` while it has uses left (one use per time it was listed); none once used
    // up or when it was not listed.
    std::optional<PictureAnswer> take(const std::string& address);

  private:
    struct Kept {
        PictureAnswer answer;
        int uses = 0;
    };
    FetchMany fetch_many_;
    std::unordered_map<std::string, Kept> kept_;
};

// The pictures at `addresses`, fetched up to kParallelPictures at a time on the calling thread's own
// transfers under the run's request group (pause holds new ones, a cancel ends them), in their order.
std::vector<PictureAnswer> fetch_pictures_together(transport::Transport& transport,
                                                   const std::vector<std::string>& addresses,
                                                   transport::RequestGroup& group);

}  // namespace quorvane::generation
