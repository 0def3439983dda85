/*
 * Marketplace answers every GET and POST that the ConnectionServer receives, routing on the Host
 * header and path. It serves the main host (credential document, signed offer API and the /__
 * control endpoints), offer detail pages, the security check, login and numbered shop hosts, and
 * /img/ pictures on any host. API and picture requests draw a fault from a hash of the seed, the
 * request target and how often that target has been seen. apply_fault then either rewrites the
 * response or writes raw bytes to the current connection and abandons it. Counters are shared by
 * worker threads, the maps under host_counts_mutex_ or target_counts_mutex_. install must run
 * before serving so that handlers and the connect delay are in place.
 */
#include "marketplace.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <vector>

#include "api_documents.h"
#include "common/encoding.h"
#include "common/gbk_text.h"
#include "generation/signing.h"
#include "pages.h"
#include "pictures.h"
#include "settings/endpoint_keys.h"

namespace quorvane::sim {

namespace {

// On the main host, paths under this prefix go to serve_api, and the rest of the path after it is
// the API path that the signature covers.
constexpr std::string_view kApiPrefix = "/openapi/";
// This is the only API path accepted; whatever follows it in the path is taken as the appkey.
constexpr std::string_view kOfferApiPath = "param2/1/cn.alibaba.open/offer.get/";
constexpr const char* kHtml = "text/html; charset=GBK";
constexpr const char* kXml = "text/xml;charset=UTF-8";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
// The size check comes first, because the subtraction would wrap for a text shorter than the
// suffix.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A missing pageNum gives 1, values below 1 become 1 and large values are capped, e.g. "0" gives 1
// and "5000000" gives 1000000.
int page_number_of(const httplib::Request& request) {
    if (!request.has_param("pageNum")) {
        return 1;
    }
    const auto number = common::text_to_int(request.get_param_value("pageNum"));
    return number < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(number, 1000000));
}

// Unreserved characters pass through and every other byte becomes %XX in uppercase hex, byte by
// byte. ':' becomes "%3A", and a multibyte UTF-8 character becomes several escapes.
std::string url_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

// Only the truncated raw response uses this. Any status other than 200, 302 and 404, 500 included,
// reads "Internal Server Error".
std::string status_line_text(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Internal Server Error";
    }
}

}  // namespace

Marketplace::Marketplace(const SimOptions& options, int port, ConnectionServer& server)
    : options_(options), port_(port), server_(server), catalogue_(options, port) {
    char ticket[32];
    // The ticket is 16 lowercase hex digits hashed from fixed text and the seed, so one seed
    // yields the same cookie value on every run.
    std::snprintf(ticket, sizeof(ticket), "%016" PRIx64, hash_text(options.seed, "login-ticket"));
    login_ticket_ = ticket;
}

// Static and dependent only on the port, so main can print it before a server exists. Each site
// gets its own localhost subdomain so that handle can tell them apart by the Host header alone.
std::string Marketplace::endpoints_section(int port) {
    namespace k = settings::keys;
    const std::string p = std::to_string(port);
    std::string section = "[" + std::string(k::kEndpointsSection) + "]\n";
    auto line = [&](std::string_view key, const std::string& value) {
        section.append(key).append("=").append(value).append("\n");
    };
    line(k::kConfigBase, "http://127.0.0.1:" + p + "/");
    line(k::kApiGateway, "127.0.0.1:" + p);
    line(k::kOfferDetailHost, "detail.localhost:" + p);
    line(k::kItemDetailHost, "item.localhost:" + p);
    line(k::kSecurityCheckHost, "sec.localhost:" + p);
    line(k::kLoginPage, "http://login.localhost:" + p + "/member/signin.htm");
    line(k::kSampleShop, "http://shop1.localhost:" + p + "/");
    return section;
}

// One handler covers every path for GET and POST, and routing happens in handle. Connect latency
// is paid once per connection through the new-connection hook. Log lines are serialised so that
// workers do not interleave them.
void Marketplace::install() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.on_new_connection = [this] { delay(options_.connect_latency_ms); };
    if (!options_.quiet) {
        server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            std::lock_guard lock(log_mutex_);
            std::cerr << request.method << ' ' << request.get_header_value("Host") << ' ' << request.target
                      << ' ' << response.status << '\n';
        });
    }
}

// Waiting through the server lets stop_serving cut the delay short. Zero or negative means no
// wait.
void Marketplace::delay(int milliseconds) {
    if (milliseconds > 0) {
        server_.wait_unless_stopped(std::chrono::milliseconds(milliseconds));
    }
}

// A per-target occurrence counter keys the hash, so for a given seed the nth request for the same
// target always draws the same fault, whatever other targets are doing.
Fault Marketplace::next_fault(const std::string& target, bool is_api) {
    std::uint64_t occurrence;
    {
        std::lock_guard lock(target_counts_mutex_);
        occurrence = target_counts_[target]++;
    }
    const std::uint64_t hash = hash_text(options_.seed, target + "#" + std::to_string(occurrence));
    // The top 53 bits scaled by 2^-53 give a uniform double in [0, 1).
    const double draw = static_cast<double>(hash >> 11) * 0x1.0p-53;
    const FaultRates& rates = is_api ? options_.api_faults : options_.picture_faults;
    // The rates stack in this order. With reset 0.1 and hang 0.05, a draw of 0.12 lands in [0.1,
    // 0.15) and gives Hang. A draw beyond the total gives None.
    const std::pair<double, Fault> order[] = {{rates.reset, Fault::Reset},
                                              {rates.hang, Fault::Hang},
                                              {rates.status500, Fault::Status500},
                                              {rates.truncate, Fault::Truncate},
                                              {rates.badxml, Fault::BadXml}};
    double bound = 0;
    for (const auto& [rate, fault] : order) {
        bound += rate;
        if (draw < bound) {
            // A picture request turns the BadXml slice into no fault rather than moving on to a
            // later one.
            return fault == Fault::BadXml && !is_api ? Fault::None : fault;
        }
    }
    return Fault::None;
}

// Returns true once a fault is taken, and every fault taken is counted. Reset, Hang and Truncate
// abandon the connection, so the built response is never sent through the server. Without a
// current connection the response goes out as it stands.
bool Marketplace::apply_fault(Fault fault, httplib::Response& response, const std::string& malformed_body) {
    if (fault == Fault::None) {
        return false;
    }
    // faults_ is indexed by the enum value, and stats_json skips index 0 (none).
    ++faults_[static_cast<std::size_t>(fault)];
    ConnectionHandle* connection = current_connection();
    switch (fault) {
        case Fault::Reset:
            // The status line arrives before the reset: a client silently repeats a request on a reused
            // connection that dropped before it had read a complete header line, which would hide the
            // fault. (Part of a status line is not enough for libcurl; a close without reset after a
            // header would read as an empty answer.)
            if (connection != nullptr) {
                connection->send_raw("HTTP/1.1 200 OK\r\n");
                connection->abandon_with_reset();
            }
            return true;
        case Fault::Hang: {
            // Silence until the client gives up (or the sim stops), so a hang never holds a worker
            // thread longer than the client waits.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.hang_ms);
            // Ends at the deadline, when the peer closes, or when the wait reports that the server
            // is stopping. Each turn waits at most 100 ms, so any of these is noticed within about
            // that.
            while (std::chrono::steady_clock::now() < deadline &&
                   !(connection && connection->peer_closed()) &&
                   !server_.wait_unless_stopped(std::chrono::milliseconds(100))) {
            }
            if (connection != nullptr) {
                connection->abandon();
            }
            return true;
        }
        case Fault::Status500:
            response.status = 500;
            response.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
            return true;
        case Fault::Truncate:
            if (connection != nullptr) {
                const std::string& body = response.body;
                // The header announces the full length but only half the body follows. For a
                // 1000-byte body, Content-Length says 1000 and 500 bytes are sent before the
                // connection is dropped.
                std::string raw = "HTTP/1.1 " + std::to_string(response.status) + " " +
                                  status_line_text(response.status) +
                                  "\r\nContent-Type: " + response.get_header_value("Content-Type") +
                                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
                raw.append(body, 0, body.size() / 2);
                connection->send_raw(raw);
                connection->abandon();
            }
            return true;
        case Fault::BadXml:
            // Only the body changes; the status stays as it was set.
            response.set_content(malformed_body, kXml);
            return true;
        default:
            return false;
    }
}

// The ticket matches only as a whole cookie pair: it must start the header or follow a space or
// ';', and it must end the header or be followed by ';'. So "xlogin_ticket=..." or a longer value
// does not count. Every Cookie header and every occurrence is checked.
bool Marketplace::has_login(const httplib::Request& request) const {
    const std::string wanted = "login_ticket=" + login_ticket_;
    for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
        const std::string cookies = request.get_header_value("Cookie", i);
        for (std::size_t at = cookies.find(wanted); at != std::string::npos;
             at = cookies.find(wanted, at + 1)) {
            const bool starts = at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';';
            const std::size_t end = at + wanted.size();
            if (starts && (end == cookies.size() || cookies[end] == ';')) {
                return true;
            }
        }
    }
    return false;
}

void Marketplace::handle(const httplib::Request& request, httplib::Response& response) {
    const std::string host = request.get_header_value("Host");
    const std::string port_suffix = ":" + std::to_string(port_);
    // Control paths starting "/__" skip the latency delay and do not update last_request_ms, so
    // polling them leaves the timing figures alone.
    const bool internal = starts_with(request.path, "/__");
    note_request(host, internal);
    if (!internal) {
        delay(options_.latency_ms);
    }
    // Pictures are matched before the host, so any host serves /img/ paths.
    if (starts_with(request.path, "/img/")) {
        serve_picture(request, response);
        return;
    }
    // The Host must carry the exact port, so a Host header without a port falls through to the
    // 404.
    if (host == "127.0.0.1" + port_suffix || host == "localhost" + port_suffix) {
        serve_main_host(request, response);
        return;
    }
    if (host == "detail.localhost" + port_suffix) {
        count(Kind::OfferPage);
        const std::string prefix = "/offer/";
        if (starts_with(request.path, prefix) && ends_with(request.path, ".html")) {
            const Offer* offer = catalogue_.find_offer(
                request.path.substr(prefix.size(), request.path.size() - prefix.size() - 5));
            if (offer != nullptr) {
                response.set_content(offer_page(catalogue_, *offer), kHtml);
                return;
            }
        }
        response.status = 404;
        response.set_content(not_found_page(), kHtml);
        return;
    }
    if (host == "sec.localhost" + port_suffix) {
        count(Kind::SecurityCheck);
        response.set_content(security_check_page(), kHtml);
        return;
    }
    if (host == "login.localhost" + port_suffix) {
        serve_login(request, response);
        return;
    }
    if (starts_with(host, "shop") && ends_with(host, ".localhost" + port_suffix)) {
        // Takes the text between "shop" and ".localhost:PORT", e.g. "shop12.localhost:8080" gives
        // "12". The round trip through to_string rejects leading zeros, signs and stray
        // characters. Shop n is shops()[n - 1].
        const std::string number = host.substr(4, host.size() - 4 - (".localhost" + port_suffix).size());
        const auto value = common::text_to_int(number);
        if (!number.empty() && std::to_string(value) == number && value >= 1 &&
            value <= static_cast<std::int64_t>(catalogue_.shops().size())) {
            serve_shop(catalogue_.shops()[static_cast<std::size_t>(value - 1)], request, response);
            return;
        }
    }
    count(Kind::Other);
    response.status = 404;
    response.set_content(not_found_page(), kHtml);
}

void Marketplace::serve_main_host(const httplib::Request& request, httplib::Response& response) {
    // A doubled slash reaches the same document: the configuration base address ends with "/" and
    // "/logo.xml" is joined to it as it is.
    if (request.path == "/logo.xml" || request.path == "//logo.xml") {
        count(Kind::Logo);
        response.set_content(credential_document(catalogue_), "text/xml");
        return;
    }
    if (starts_with(request.path, kApiPrefix)) {
        serve_api(request, response);
        return;
    }
    if (request.path == "/__stats") {
        count(Kind::Stats);
        response.set_content(stats_json(), "application/json");
        return;
    }
    if (request.path == "/__reset") {
        // Starts the list-page lock afresh, as if no page had been read without the login cookie, and
        // undoes the catalogue's changes.
        count(Kind::Stats);
        pages_without_login_ = 0;
        mutation_.reset();
        response.set_content("reset\n", "text/plain");
        return;
    }
    if (request.path == "/__mutate" && request.method == "POST") {
        count(Kind::Stats);
        // Clamped to 0 through 2^24 so that the int conversion cannot overflow.
        const auto number = [&](const char* name) {
            return static_cast<int>(
                std::clamp<std::int64_t>(common::text_to_int(request.get_param_value(name)), 0, 1 << 24));
        };
        response.set_content(
            mutation_.apply(catalogue_, number("changed"), number("gone"),
                            static_cast<std::uint64_t>(common::text_to_int(request.get_param_value("seed")))),
            "application/json");
        return;
    }
    if (request.path == "/__list") {
        count(Kind::Stats);
        const auto wanted = common::text_to_int(request.get_param_value("count"));
        // A negative count gives an empty list.
        response.set_content(list_file(static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0))),
                             "text/plain; charset=GBK");
        return;
    }
    if (request.path == "/__endpoints") {
        count(Kind::Stats);
        response.set_content(endpoints_section(port_), "text/plain");
        return;
    }
    count(Kind::Other);
    response.status = 404;
    response.set_content(not_found_page(), kHtml);
}

void Marketplace::serve_api(const httplib::Request& request, httplib::Response& response) {
    count(Kind::Api);
    // The fault is drawn before any check, so rejected calls can be faulted too. The target
    // includes the query, so each repeat of the same URL advances its occurrence count.
    const Fault fault = next_fault(request.target, true);
    const std::string api_path = request.path.substr(kApiPrefix.size());
    const std::string offer_id = request.get_param_value("offerId");
    // A changed offer is answered as changed, a gone one as an offer the gateway does not know.
    const std::optional<Offer> changed = mutation_.changed(offer_id);
    // A gone offer wins over a changed one. The changed copy lives in the local optional, so the
    // pointer stays valid until the function returns.
    const Offer* offer = mutation_.gone(offer_id) ? nullptr
                         : changed                ? &*changed
                                                  : catalogue_.find_offer(offer_id);
    // The fault's malformed body is the malformed offer document when the offer resolved,
    // otherwise the first half of this answer.
    auto answer = [&](const std::string& body) {
        response.set_content(body, kXml);
        apply_fault(fault, response,
                    offer != nullptr ? malformed_offer_document(*offer) : body.substr(0, body.size() / 2));
    };
    if (!starts_with(api_path, kOfferApiPath)) {
        answer(error_document("1000", "unsupported api: " + api_path));
        return;
    }
    const std::string appkey = api_path.substr(kOfferApiPath.size());
    {
        std::lock_guard lock(host_counts_mutex_);
        // The counts are taken before the appkey is checked, so unknown appkeys and bad signatures
        // are counted too.
        ++api_requests_by_key_[appkey];
        ++api_requests_by_offer_[request.get_param_value("offerId")];
    }
    const auto& credentials = catalogue_.credentials();
    const auto found = std::find_if(credentials.begin(), credentials.end(),
                                    [&](const Credential& c) { return c.appkey == appkey; });
    if (found == credentials.end()) {
        answer(error_document("1001", "AppKey is not allowed: " + appkey));
        return;
    }
    // The signature covers the API path and every parameter but the signature itself, names sorted,
    // each name followed by its value.
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const auto& [name, value] : request.params) {
        if (name != "_aop_signature") {
            parameters.emplace_back(name, value);
        }
    }
    // Sorting the pairs orders by name, then value. With a=1 and b=2 the text is the API path
    // followed by "a1b2". The hex comparison ignores case.
    std::sort(parameters.begin(), parameters.end());
    std::string signing_text = api_path;
    for (const auto& [name, value] : parameters) {
        signing_text += name + value;
    }
    const std::string expected = generation::hmac_sha1_hex(found->appsecret, signing_text);
    if (!common::equals_nocase(expected, request.get_param_value("_aop_signature"))) {
        answer(error_document("1002", "Request signature is invalid"));
        return;
    }
    // The first bad_credentials entries of the credential list answer as over quota, and only once
    // their signature is valid. With 2, the appkeys at positions 0 and 1 get 1003.
    if (found - credentials.begin() < options_.bad_credentials) {
        answer(error_document("1003", "App call limited: the daily quota of this AppKey is used up"));
        return;
    }
    if (offer == nullptr) {
        answer(error_document("1004", "offer not found: " + request.get_param_value("offerId")));
        return;
    }
    std::string document = offer_document(catalogue_, *offer);
    if (options_.subject_bytes > 0) {
        // Only the first subject element is padded. Its length excludes the 9 characters of
        // "<subject>", and 'x' is inserted before the closing tag up to subject_bytes: a 20-byte
        // subject with subject_bytes 100 gains 80. Longer subjects stay as they are.
        const std::size_t subject = document.find("<subject>");
        const std::size_t end = document.find("</subject>");
        if (subject != std::string::npos && end != std::string::npos) {
            const std::size_t length = end - subject - 9;
            if (length < static_cast<std::size_t>(options_.subject_bytes)) {
                document.insert(end, static_cast<std::size_t>(options_.subject_bytes) - length, 'x');
            }
        }
    }
    answer(document);
}

void Marketplace::serve_picture(const httplib::Request& request, httplib::Response& response) {
    count(Kind::Picture);
    // The fault is drawn for every picture path, and it is applied after the chosen answer, 404s
    // and 500s included.
    const Fault fault = next_fault(request.target, false);
    const std::string& path = request.path;
    // Addresses with Chinese characters must arrive percent-encoded in GBK, as the program sends them.
    const bool wrong_encoding = path.find("图片") != std::string::npos;
    if (path.find("/img/gone/") != std::string::npos || ends_with(path, "_.webp") || wrong_encoding) {
        response.status = 404;
        response.set_content(not_found_page(), kHtml);
    } else if (path.find("/img/broken/") != std::string::npos) {
        response.status = 500;
        response.set_content(not_found_page(), kHtml);
    } else if (path.find("/img/drop/") != std::string::npos) {
        // These paths always reset, outside the seeded draw, and are still counted as reset
        // faults.
        apply_fault(Fault::Reset, response, {});
        return;
    } else if (path.find("/img/empty/") != std::string::npos) {
        response.set_content("", "image/jpeg");
    } else if (path.find("/img/flaky/") != std::string::npos && flaky_drop(request.target)) {
        apply_fault(Fault::Reset, response, {});
        return;
    } else {
        PictureFormat format = PictureFormat::Jpeg;
        const char* type = "image/jpeg";
        if (ends_with(path, ".png")) {
            format = PictureFormat::Png;
            type = "image/png";
        } else if (ends_with(path, ".gif")) {
            format = PictureFormat::Gif;
            type = "image/gif";
        }
        // The bytes are seeded by the path, so the same path always gives the same picture. Any
        // other extension, .webp included, is served as JPEG.
        response.set_content(make_picture(format, hash_text(options_.seed, path)), type);
    }
    apply_fault(fault, response, {});
}

void Marketplace::serve_list(const std::string& page, const httplib::Request& request,
                             httplib::Response& response) {
    // The counter grows only for requests without the login cookie, and only while lock_after is
    // positive. With lock_after 3, the fourth such page redirects. The counter is shared by all
    // shops, never decreases, and only /__reset clears it, so the lock then stays.
    if (!has_login(request) && options_.lock_after > 0 &&
        ++pages_without_login_ > static_cast<std::uint64_t>(options_.lock_after)) {
        ++lock_redirects_;
        // The original address is rebuilt from Host and target, query included, and
        // percent-encoded into the from parameter.
        const std::string original = "http://" + request.get_header_value("Host") + request.target;
        response.set_redirect("http://sec.localhost:" + std::to_string(port_) +
                              "/checkcode.htm?from=" + url_encode(original));
        return;
    }
    count(Kind::ListPage);
    response.set_content(page, kHtml);
}

void Marketplace::serve_shop(const Shop& shop, const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const int page_number = page_number_of(request);
    auto find_category = [&](const std::string& key,
                             std::initializer_list<CategoryKind> kinds) -> const Category* {
        for (const Category& category : shop.categories) {
            if (category.key == key && std::find(kinds.begin(), kinds.end(), category.kind) != kinds.end()) {
                return &category;
            }
        }
        return nullptr;
    };
    const Category* category = nullptr;
    if (path == "/page/offerlist.htm") {
        serve_list(shop_list_page(catalogue_, shop, page_number), request, response);
        return;
    }
    if (starts_with(path, "/page/offerlist_bulk") && ends_with(path, ".htm")) {
        // The crawler's scale test: "/page/offerlist_bulk-OFFERS-PADDING.htm" (at most 100,000 offers and
        // 64 MB of padding), plain "/page/offerlist_bulk.htm" for 10,000 offers. The size lives in the path
        // because the crawler appends "?&pageNum=n" to a whole list address.
        const std::string spec = path.substr(20, path.size() - 24);
        // The search starts at 1 to skip the leading dash. "/page/offerlist_bulk-500-1024.htm"
        // gives spec "-500-1024", 500 offers and 1024 bytes of padding. Without a second dash the
        // whole rest is the offer count and the padding is 0.
        const std::size_t dash = spec.find('-', 1);
        const auto bounded = [](std::string_view text, std::int64_t limit) {
            return static_cast<std::size_t>(std::clamp<std::int64_t>(common::text_to_int(text), 0, limit));
        };
        const std::size_t offers = spec.empty() ? 10000 : bounded(spec.substr(1, dash - 1), 100000);
        const std::size_t padding =
            dash == std::string::npos ? 0 : bounded(std::string_view(spec).substr(dash + 1), 64LL << 20);
        serve_list(bulk_list_page(catalogue_, shop, offers, padding), request, response);
        return;
    }
    // Browser cases bypass the list lock. An unknown case name falls through and is then looked up
    // as an offerlist category named "browser-NAME".
    if (starts_with(path, "/page/offerlist_browser-") && ends_with(path, ".htm")) {
        if (auto page = browser_case_page(catalogue_, shop,
                                          std::string_view(path).substr(24, path.size() - 28), page_number)) {
            count(Kind::ListPage);
            response.set_content(page->body, page->content_type.c_str());
            return;
        }
    }
    if (path == "/search.htm") {
        // scid wins when both are present. scid matches only Scid categories, while catId matches
        // CatId or CategoryPath ones. With neither parameter the request ends in a 404.
        if (request.has_param("scid")) {
            category = find_category(request.get_param_value("scid"), {CategoryKind::Scid});
        } else if (request.has_param("catId")) {
            category = find_category(request.get_param_value("catId"),
                                     {CategoryKind::CatId, CategoryKind::CategoryPath});
        }
    } else if (starts_with(path, "/category-") && ends_with(path, ".htm")) {
        // The key lies between "/category-" (10 characters) and ".htm".
        category = find_category(path.substr(10, path.size() - 14), {CategoryKind::CategoryPath});
    } else if (starts_with(path, "/page/offerlist_") && ends_with(path, ".htm")) {
        // The key lies between "/page/offerlist_" (16 characters) and ".htm". The bulk and browser
        // forms were handled above.
        category = find_category(path.substr(16, path.size() - 20), {CategoryKind::OfferlistPath});
    } else if (path == "/__login") {
        // One step of the login's round over the shop hosts: each host sets the cookie for itself.
        count(Kind::Login);
        const std::size_t next = static_cast<std::size_t>(shop.number);
        response.set_header("Set-Cookie", "login_ticket=" + login_ticket_ + "; Path=/");
        // While the shop's number is below the shop count, the chain moves on to host "shop" plus
        // number + 1. Otherwise it ends at the login host's done page.
        response.set_redirect(next < catalogue_.shops().size()
                                  ? "http://" + catalogue_.host("shop" + std::to_string(next + 1)) +
                                        "/__login"
                                  : "http://" + catalogue_.host("login") + "/member/signin_done.htm");
        return;
    } else if (path == "/" || path == "/index.htm") {
        count(Kind::Other);
        // The page is built in UTF-8 and sent as GBK, as the content type declares.
        response.set_content(
            common::utf8_to_gbk("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" +
                                shop.name +
                                "</title>\n</head>\n<body>\n<a "
                                "href=\"/page/offerlist.htm\">供应产品</a>\n</body>\n</html>\n"),
            kHtml);
        return;
    }
    if (category == nullptr) {
        count(Kind::Other);
        response.status = 404;
        response.set_content(not_found_page(), kHtml);
        return;
    }
    serve_list(category_page(catalogue_, shop, *category, page_number), request, response);
}

void Marketplace::serve_login(const httplib::Request& request, httplib::Response& response) {
    count(Kind::Login);
    // No password is checked: any non-empty loginId counts a login, sets the cookie on the login
    // host and starts the round at shop1. An empty one shows the form again without a cookie.
    if (request.path == "/member/signin.htm" && request.method == "POST") {
        if (request.get_param_value("loginId").empty()) {
            response.set_content(login_page(), kHtml);
            return;
        }
        ++logins_;
        response.set_header("Set-Cookie", "login_ticket=" + login_ticket_ + "; Path=/");
        response.set_redirect("http://" + catalogue_.host("shop1") + "/__login");
        return;
    }
    if (request.path == "/member/signin.htm") {
        response.set_content(login_page(), kHtml);
        return;
    }
    if (request.path == "/member/signin_done.htm") {
        response.set_content(login_done_page(), kHtml);
        return;
    }
    response.status = 404;
    response.set_content(not_found_page(), kHtml);
}

// A connection is counted under the Host of the request for which take_first_request returns true.
// last_request_ms is wall-clock milliseconds since the epoch.
void Marketplace::note_request(const std::string& host, bool internal) {
    ConnectionHandle* connection = current_connection();
    const bool first = connection != nullptr && connection->take_first_request();
    if (!internal) {
        last_request_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    }
    if (first) {
        std::lock_guard lock(host_counts_mutex_);
        ++connections_by_host_[host];
    }
}

// Returns true for the first two requests of each target and false afterwards. These counts are
// never cleared, not even by /__reset.
bool Marketplace::flaky_drop(const std::string& target) {
    std::lock_guard lock(host_counts_mutex_);
    return ++flaky_counts_[target] <= 2;
}

// Writes one "title||id||price||address" line per offer, CRLF-terminated, for the first count
// offers, or all of them when count is larger. The whole text is converted to GBK at the end.
std::string Marketplace::list_file(std::size_t count) const {
    std::string text;
    const auto& offers = catalogue_.offers();
    for (std::size_t i = 0; i < offers.size() && i < count; ++i) {
        text += offers[i].title + "||" + offers[i].id + "||" + offers[i].price + "||" +
                catalogue_.offer_address(offers[i]) + "\r\n";
    }
    return common::utf8_to_gbk(text);
}

// kKinds must follow the Kind enumeration's order and cover requests_, and kFaults must follow
// Fault's. Each atomic is read on its own, so figures taken during traffic need not agree exactly
// with one another.
std::string Marketplace::stats_json() const {
    static const char* const kKinds[] = {"logo",           "api",   "picture", "offer_page", "list_page",
                                         "security_check", "login", "stats",   "other"};
    static const char* const kFaults[] = {"none", "reset", "hang", "status500", "truncate", "badxml"};
    std::string json = "{\"requests\":{";
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        json +=
            std::string(i == 0 ? "" : ",") + "\"" + kKinds[i] + "\":" + std::to_string(requests_[i].load());
    }
    json += "},\"faults\":{";
    for (std::size_t i = 1; i < faults_.size(); ++i) {
        json +=
            std::string(i == 1 ? "" : ",") + "\"" + kFaults[i] + "\":" + std::to_string(faults_[i].load());
    }
    json += "},\"connections_accepted\":" + std::to_string(server_.connections_accepted()) +
            ",\"bytes_sent\":" + std::to_string(server_.bytes_sent()) +
            ",\"lock_redirects\":" + std::to_string(lock_redirects_.load()) +
            ",\"logins\":" + std::to_string(logins_.load());
    // A size of 1 means only "{" has been written, so the first entry gets no comma. std::map
    // yields the keys in sorted order.
    const auto object = [](const std::map<std::string, std::uint64_t>& counts) {
        std::string out = "{";
        for (const auto& [name, value] : counts) {
            out += std::string(out.size() == 1 ? "" : ",") + "\"" + name + "\":" + std::to_string(value);
        }
        return out + "}";
    };
    {
        std::lock_guard lock(host_counts_mutex_);
        json += ",\"connections_by_host\":" + object(connections_by_host_) +
                ",\"api_requests_by_key\":" + object(api_requests_by_key_) +
                ",\"api_requests_by_offer\":" + object(api_requests_by_offer_);
    }
    json += ",\"last_request_ms\":" + std::to_string(last_request_ms_.load()) + "}";
    return json;
}

}  // namespace quorvane::sim
