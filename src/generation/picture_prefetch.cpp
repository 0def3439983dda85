/*
 * fetch counts each address's listings in kept_ and sends each distinct address once to the
 * injected fetcher, in first-listing order, then stores the answers. take hands out a copy while
 * uses remain, and on the last use moves the answer out and erases the entry.
 */
#include "generation/picture_prefetch.h"

namespace quorvane::generation {

void PicturePrefetch::fetch(const std::vector<std::string>& addresses) {
    kept_.clear();
    std::vector<std::string> once;
    for (const std::string& address : addresses) {
        // operator[] creates a zero-use entry, so only an address's first listing is fetched: [a,
        // b, a] fetches [a, b] and leaves a with two uses.
        if (kept_[address].uses++ == 0) {
            once.push_back(address);
        }
    }
    if (once.empty()) {
        return;
    }
    std::vector<PictureAnswer> answers = fetch_many_(once);
    // If the fetcher returns fewer answers than addresses, the addresses past its end keep an
    // empty answer that still counts its uses.
    for (std::size_t i = 0; i < once.size() && i < answers.size(); ++i) {
        kept_[once[i]].answer = std::move(answers[i]);
    }
}

std::optional<PictureAnswer> PicturePrefetch::take(const std::string& address) {
    const auto found = kept_.find(address);
    if (found == kept_.end()) {
        return std::nullopt;
    }
    if (--found->second.uses > 0) {
        return found->second.answer;  // listed again later: a copy, the kept answer stays
    }
    PictureAnswer answer = std::move(found->second.answer);
    kept_.erase(found);
    return answer;
}

std::vector<PictureAnswer> fetch_pictures_together(transport::Transport& transport,
                                                   const std::vector<std::string>& addresses,
                                                   transport::RequestGroup& group) {
    std::vector<PictureAnswer> answers;
    answers.reserve(addresses.size());
    for (transport::WebFile& file : transport.fetch_web_files(addresses, &group, kParallelPictures)) {
        answers.push_back(picture_answer(std::move(file)));
    }
    return answers;
}

}  // namespace quorvane::generation
