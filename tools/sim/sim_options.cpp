/*
 * Turns the sandbox's command-line arguments into one SimOptions value, and also supplies the help
 * text. parse_sim_options splits each argument into a name and a value, then looks the name up
 * first among the bare switches and then among the handlers that take a value. Each handler checks
 * its value with to_int, to_probability, parse_faults or parse_kinds and writes into the single
 * SimOptions captured by reference. A handler that fails sets the error text and stops the whole
 * parse. The kind lists are function-local statics, shared by the parser and by other code that
 * asks for the accepted names.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace quorvane::sim {

namespace {

// Accepts only text that is wholly a decimal integer within [minimum, maximum]; "", " 5", "+5",
// "12x" and numbers too large for int all fail, and value is left untouched on failure.
bool to_int(const std::string& text, int minimum, int maximum, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Checking that end reached the end of the text is what rejects trailing characters, since
    // from_chars stops quietly at the first non-digit.
    if (error != std::errc() || end != text.data() + text.size() || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

// std::stod skips leading whitespace and throws on text without a number or out of double range;
// the catch turns both into false, and used rejects leftovers, so "0.5x" fails with used 3 of 4.
bool to_probability(const std::string& text, double& value) {
    try {
        std::size_t used = 0;
        const double parsed = std::stod(text, &used);
        if (used != text.size() || parsed < 0 || parsed > 1) {
            return false;
        }
        value = parsed;
        return true;
    } catch (...) {
        return false;
    }
}

// "reset=0.1,hang=0.01,..."
bool parse_faults(const std::string& text, FaultRates& rates, std::string& error) {
    // Pointers to members let one loop set any of the five fields. Rates not named keep their
    // earlier value, so "--faults reset=0.1 --api-faults hang=0.2" leaves API reset 0.1 and hang
    // 0.2, and the sum check counts both.
    const std::map<std::string, double FaultRates::*> names = {{"reset", &FaultRates::reset},
                                                               {"hang", &FaultRates::hang},
                                                               {"status500", &FaultRates::status500},
                                                               {"truncate", &FaultRates::truncate},
                                                               {"badxml", &FaultRates::badxml}};
    std::size_t start = 0;
    // The condition start <= size lets the loop see an empty item after a final comma, so
    // "reset=0.1," and an empty list both fail as a bad fault "".
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t equals = item.find('=');
        const auto name = names.find(item.substr(0, equals));
        // The equals check comes first, so item.substr(equals + 1) is never reached with npos;
        // "reset" without "=" is rejected even though its name matches.
        if (equals == std::string::npos || name == names.end() ||
            !to_probability(item.substr(equals + 1), rates.*(name->second))) {
            error = "bad fault \"" + item + "\" (expected reset|hang|status500|truncate|badxml=P, 0<=P<=1)";
            return false;
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // The small tolerance lets sums such as 0.7 + 0.2 + 0.1, which can come out slightly above 1
    // in floating point, still pass.
    if (rates.reset + rates.hang + rates.status500 + rates.truncate + rates.badxml > 1.0 + 1e-9) {
        error = "the fault probabilities add up to more than 1";
        return false;
    }
    return true;
}

// "a,b,a": names from `known`, repeats allowed.
bool parse_kinds(const std::string& flag, const std::string& text, const std::vector<std::string>& known,
                 std::vector<std::string>& kinds, std::string& error) {
    // Clearing first means a repeated flag replaces the earlier list, unlike parse_faults, which
    // keeps unnamed rates.
    kinds.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Matching is exact and case-sensitive, so an empty item from "a,,b" or a trailing comma
        // fails.
        if (std::find(known.begin(), known.end(), item) == known.end()) {
            // Builds "main|gone|drop|…" from `known` so the error message always lists the current
            // names.
            std::string names;
            for (const std::string& k : known) {
                names += (names.empty() ? "" : "|") + k;
            }
            error = flag + ": unknown kind \"" + item + "\" (expected " + names + ")";
            return false;
        }
        kinds.push_back(item);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return true;
}

}  // namespace

// Built once on first call; parse_kinds checks --description-kinds against this list, so adding a
// name here makes it accepted.
const std::vector<std::string>& description_picture_kinds() {
    static const std::vector<std::string> kinds = {"taobao-jpg", "other-png",       "https-gif", "webp",
                                                   "chinese",    "background",      "gone",      "drop",
                                                   "flaky",      "background-drop", "broken"};
    return kinds;
}

const std::vector<std::string>& gallery_picture_kinds() {
    static const std::vector<std::string> kinds = {"main", "gone", "drop", "empty", "flaky", "broken"};
    return kinds;
}

// Switches and valued flags may come in any order. The one check that spans flags runs after the
// loop.
std::optional<SimOptions> parse_sim_options(const std::vector<std::string>& arguments, std::string& error) {
    SimOptions options;
    // Returns a handler that keeps minimum, maximum and setter by value and error by reference,
    // giving e.g. "--port needs a whole number from 0 to 65535". The setters write through the
    // options reference, so the handlers must not outlive this call.
    auto int_flag = [&](int minimum, int maximum, auto setter) {
        return [=, &error](const std::string& name, const std::string& value) {
            int parsed = 0;
            if (!to_int(value, minimum, maximum, parsed)) {
                error = name + " needs a whole number from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum);
                return false;
            }
            setter(parsed);
            return true;
        };
    };
    using Handler = std::function<bool(const std::string&, const std::string&)>;
    // Each handler gets the flag name as typed, used in error messages, and the value text, and
    // returns false after setting error.
    const std::map<std::string, Handler> valued = {
        {"--port", int_flag(0, 65535, [&](int v) { options.port = v; })},
        {"--seed",
         [&](const std::string& name, const std::string& value) {
             // Parsing as unsigned 64-bit accepts the full seed range without a separate bound;
             // "-1" and "1.5" fail.
             std::uint64_t parsed = 0;
             const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), parsed);
             if (code != std::errc() || end != value.data() + value.size()) {
                 error = name + " needs a whole number";
                 return false;
             }
             options.seed = parsed;
             return true;
         }},
        {"--shops", int_flag(1, 1000, [&](int v) { options.shops = v; })},
        {"--offers-per-shop", int_flag(1, 100000, [&](int v) { options.offers_per_shop = v; })},
        {"--gallery-pictures", int_flag(0, 100, [&](int v) { options.gallery_pictures = v; })},
        {"--description-pictures", int_flag(0, 100, [&](int v) { options.description_pictures = v; })},
        {"--credentials", int_flag(0, 1000, [&](int v) { options.credentials = v; })},
        {"--bad-credentials", int_flag(0, 1000, [&](int v) { options.bad_credentials = v; })},
        {"--latency-ms", int_flag(0, 600000, [&](int v) { options.latency_ms = v; })},
        {"--connect-latency-ms", int_flag(0, 600000, [&](int v) { options.connect_latency_ms = v; })},
        {"--lock-after", int_flag(0, 1000000, [&](int v) { options.lock_after = v; })},
        {"--threads", int_flag(64, 4096, [&](int v) { options.threads = v; })},
        {"--subject-bytes", int_flag(0, 64 << 20, [&](int v) { options.subject_bytes = v; })},
        {"--faults",
         [&](const std::string&, const std::string& value) {
             // Writes the API rates and then copies them whole to the picture rates. A
             // --picture-faults given earlier is therefore overwritten, while --api-faults or
             // --picture-faults given later adjust one set on top of it.
             if (!parse_faults(value, options.api_faults, error)) {
                 return false;
             }
             options.picture_faults = options.api_faults;
             return true;
         }},
        {"--api-faults",
         [&](const std::string&, const std::string& value) {
             // Only the API set is touched, so a later --faults still overwrites these rates.
             return parse_faults(value, options.api_faults, error);
         }},
        {"--picture-faults",
         [&](const std::string&, const std::string& value) {
             return parse_faults(value, options.picture_faults, error);
         }},
        {"--hang-ms", int_flag(1, 3600000, [&](int v) { options.hang_ms = v; })},
        {"--description-kinds",
         [&](const std::string& name, const std::string& value) {
             // Every kind must be a name from description_picture_kinds; repeats are kept in
             // order.
             return parse_kinds(name, value, description_picture_kinds(), options.description_kinds, error);
         }},
        {"--gallery-kinds",
         [&](const std::string& name, const std::string& value) {
             return parse_kinds(name, value, gallery_picture_kinds(), options.gallery_kinds, error);
         }},
    };
    // Switches take no value: "--quiet=1" carries a value, skips this table, is not a valued flag
    // and so ends as an unknown argument.
    const std::map<std::string, bool SimOptions::*> switches = {
        {"--print-endpoints", &SimOptions::print_endpoints},
        {"--quiet", &SimOptions::quiet},
        {"--help", &SimOptions::help},
        {"-h", &SimOptions::help}};

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split at the first "=", so "-h=x" stays whole and
        // is unknown, and "--port=" gives an empty value that to_int rejects.
        if (const std::size_t equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (const auto found = switches.find(name); found != switches.end() && !value) {
            options.*(found->second) = true;
            continue;
        }
        // A name found in neither table ends the parse; the message quotes the argument as typed,
        // including any "=value".
        const auto found = valued.find(name);
        if (found == valued.end()) {
            error = "unknown argument \"" + arguments[i] + "\"";
            return std::nullopt;
        }
        // Without "=", the next argument is taken as the value even when it looks like a flag:
        // "--port --quiet" fails in to_int.
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // Incrementing i here consumes the value so the loop does not read it again as a name.
            value = arguments[++i];
        }
        if (!found->second(name, *value)) {
            return std::nullopt;
        }
    }
    // Checked after every argument so the two flags may come in either order; for example,
    // "--bad-credentials 5" alone fails against the default of 3 credentials.
    if (options.bad_credentials > options.credentials) {
        error = "--bad-credentials cannot exceed --credentials";
        return std::nullopt;
    }
    return options;
}

// A raw string literal keeps the help text's quotes and layout exactly as written.
std::string sim_usage() {
    return R"(quorvane-sim: a sandbox marketplace on 127.0.0.1 for tests, benchmarks and the demo.

Usage: quorvane-sim [options]

  --port N                  port on 127.0.0.1 (default 8790; 0 picks a free port). The first line on
                            stdout is always "quorvane-sim listening on 127.0.0.1:PORT".
  --seed N                  seed of the catalogue and of the fault decisions (default 1)
  --shops N                 number of shops shop1..shopN (default 6). With 5 or more shops the last
                            one has no offers and the one before it has more than 35 list pages.
  --offers-per-shop N       offers of every other shop (default 20, 8 per list page)
  --gallery-pictures N      main pictures per offer (default: 0 to 8, varying)
  --description-pictures N  pictures in each description (default: 0 to 6, varying)
  --credentials N           credential pairs in /logo.xml (default 3; 0 serves a document without
                            children, which ends the program's start-up)
  --bad-credentials K       the gateway rejects the first K pairs with a quota error (default 0)
  --latency-ms N            delay added to every response (default 0)
  --connect-latency-ms N    delay added once per new connection (default 0)
  --faults LIST             fault probabilities of API and picture requests, for example
                            reset=0.05,hang=0.01,status500=0.02,truncate=0.02,badxml=0.02
                            A fault is decided by a hash of the seed, the request target and how often
                            that target was requested before, so it does not depend on arrival order.
  --api-faults LIST         the same for API requests only
  --picture-faults LIST     the same for picture requests only
  --hang-ms N               how long a hang stays silent (default 600000; the client usually gives up)
  --description-kinds LIST  every description shows these pictures, in order (repeats allowed):
                            taobao-jpg, other-png (not picture space), https-gif, webp (_.webp suffix),
                            chinese (Chinese characters in the path), background (a background=
                            attribute), gone (404 with an HTML page), drop (connection dropped), flaky
                            (dropped on the first two requests of its address: the type probe and the
                            first download), background-drop, broken (500 with an HTML page)
  --gallery-kinds LIST      every gallery shows these pictures: main, gone, drop, empty (a 200 answer
                            without a body), flaky, broken
  --lock-after N            after N list pages without the login cookie, list pages redirect to the
                            security check (default 0: never)
  --threads N               worker threads, at least 64 (default 128)
  --subject-bytes N         pad every offer's subject in API answers with "x" to N bytes (default 0: none)
  --print-endpoints         print the [ENDPOINTS] section for options.ini that points the program at
                            this sim (with the --port given) and exit
  --quiet                   no line per request on stderr
  --help                    this text

Hosts (all on 127.0.0.1:PORT; curl and Chromium resolve *.localhost to the loopback address):
  127.0.0.1:PORT            /logo.xml, the open-API gateway /openapi/..., /__stats, /__endpoints,
                            /__list?count=N (a list file of the first N offers, GBK)
  shopN.localhost:PORT      /page/offerlist.htm?&pageNum=n, /search.htm?..&scid=|catId=.., /category-K.htm,
                            /page/offerlist_K.htm
  detail.localhost:PORT     offer pages /offer/ID.html
  sec.localhost:PORT        the security-check page (no title)
  login.localhost:PORT      /member/signin.htm, a form that sets the login cookie on every shop host
  any host                  pictures below /img/
)";
}

}  // namespace quorvane::sim
