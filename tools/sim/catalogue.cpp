/*
 * Builds a repeatable fake catalogue from a seed. Credentials and shops draw from two separate
 * random streams, so the same seed and options always give the same data. build_shops creates
 * every offer through make_offer. Shops and categories store positions into offers_, not copies.
 * make_offer reserves each new id in offer_index_ so ids never repeat, and once every offer and
 * the decoy exist the index is rewritten with the real positions. make_details writes description
 * HTML whose picture host and path decide how the simulator serves each picture.
 */
#include "catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "markup.h"

namespace quorvane::sim {

// This is a ceiling division. For the big shop, 73 offers with page_size 2 give (73+1)/2 = 37
// pages. A shop without offers has 0 pages.
int Shop::page_count() const {
    return offers.empty() ? 0
                          : static_cast<int>((offers.size() + static_cast<std::size_t>(page_size) - 1) /
                                             static_cast<std::size_t>(page_size));
}

namespace {

template <std::size_t N>
const char* pick(Random& random, const std::array<const char*, N>& choices) {
    return choices[static_cast<std::size_t>(random.below(static_cast<int>(N)))];
}

// Splits cents into whole and hundredths with two digits: 1234 gives "12.34" and 5 gives "0.05".
std::string money(int cents) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%02d", cents / 100, cents % 100);
    return text;
}

// The first digit is drawn from 1-9, so the number never starts with 0. The result has count
// digits, but never fewer than one.
std::string digits(Random& random, int count) {
    std::string text(1, static_cast<char>('1' + random.below(9)));
    while (static_cast<int>(text.size()) < count) {
        text.push_back(static_cast<char>('0' + random.below(10)));
    }
    return text;
}

std::string hex32(Random& random) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        text.push_back(kHex[random.below(16)]);
    }
    return text;
}

// Credential characters: letters beyond a-f and digits, so a value can never pass for a piece of a
// hexadecimal digest.
std::string credential_text(Random& random, int length) {
    // sizeof minus one leaves out the terminating NUL. A value always starts with a letter.
    static constexpr char kLetters[] = "ghjkmnpqrstuvwxyzGHJKLMNPQRSTUVWXYZ";
    static constexpr char kAll[] = "ghjkmnpqrstuvwxyzGHJKLMNPQRSTUVWXYZ23456789";
    std::string text(1, kLetters[random.below(static_cast<int>(sizeof(kLetters) - 1))]);
    while (static_cast<int>(text.size()) < length) {
        text.push_back(kAll[random.below(static_cast<int>(sizeof(kAll) - 1))]);
    }
    return text;
}

const std::array<const char*, 10> kStyles = {"2024新款", "韩版", "纯棉", "加厚", "透气",
                                             "欧美风",   "复古", "简约", "高档", "宽松"};
const std::array<const char*, 10> kProducts = {"T恤",    "连衣裙", "牛仔裤", "卫衣",   "衬衫",
                                               "保温杯", "收纳盒", "手机壳", "帆布包", "毛巾"};
const std::array<const char*, 5> kTrade = {"厂家直销", "批发", "一件代发", "现货", "包邮"};
const std::array<const char*, 6> kColours = {"红色", "黑色", "白色", "蓝色", "灰色", "粉色"};
const std::array<const char*, 5> kSizes = {"S", "M", "L", "XL", "XXL"};
const std::array<const char*, 5> kUnits = {"件", "个", "条", "套", "双"};
const std::array<const char*, 6> kMaterials = {"棉", "涤纶", "亚麻", "不锈钢", "塑料", "帆布"};
const std::array<const char*, 4> kOrigins = {"广州", "义乌", "杭州", "深圳"};

// The kinds of pictures a description shows, on a picture host that is ({host}) or is not in the retail
// marketplace's picture space. The first six load; the next two fail (404, and a dropped connection); the
// last three are chosen by --description-kinds only (in the order of description_picture_kinds()).
const std::array<std::pair<bool, const char*>, 11> kDescriptionPictures = {{
    {true, "<p><img src=\"http://{host}/img/desc/{token}.jpg\" /></p>\n"},
    {false, "<p><img alt=\"细节\" src=\"http://{host}/img/desc/{token}.png?w=750&h=750\" /></p>\n"},
    {true, "<p><img src=\"https://{host}/img/desc/{token}.gif\"></p>\n"},
    {true, "<p><img src=\"http://{host}/img/desc/{token}.jpg_.webp\"></p>\n"},
    {false, "<p><img src=\"http://{host}/img/图片/{token}.jpg\"></p>\n"},
    {true,
     "<table width=\"750\" "
     "background=\"http://{host}/img/bg/{token}.gif\"><tr><td>细节展示</td></tr></table>\n"},
    {false, "<p><img src=\"http://{host}/img/gone/{token}.jpg\"></p>\n"},
    {true, "<p><img src=\"http://{host}/img/drop/{token}.jpg\"></p>\n"},
    {true, "<p><img src=\"http://{host}/img/flaky/{token}.jpg\"></p>\n"},
    {true,
     "<table width=\"750\" "
     "background=\"http://{host}/img/drop/{token}.gif\"><tr><td>细节展示</td></tr></table>\n"},
    {true, "<p><img src=\"http://{host}/img/broken/{token}.jpg\"></p>\n"},
}};

// Only the first occurrence of each placeholder is replaced. Every template holds exactly one
// {host} and one {token}.
std::string fill_picture_markup(std::string markup, const std::string& host, const std::string& token) {
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"{host}", host}, {"{token}", token}}) {
        markup.replace(markup.find(placeholder), placeholder.size(), value);
    }
    return markup;
}

}  // namespace

// Credentials are built first and shops second. Each uses its own stream derived from seed_.
Catalogue::Catalogue(const SimOptions& options, int port)
    : port_(port), seed_(options.seed), description_kinds_(options.description_kinds) {
    build_credentials(options);
    build_shops(options);
}

// For example, "detail" on port 8080 gives "detail.localhost:8080". Shops use "shopN" the same
// way.
std::string Catalogue::host(const std::string& name) const {
    return name + ".localhost:" + std::to_string(port_);
}

std::string Catalogue::offer_address(const Offer& offer) const {
    return "http://" + host("detail") + "/offer/" + offer.id + ".html";
}

std::string Catalogue::category_address(const Shop& shop, const Category& category) const {
    const std::string base = "http://" + host("shop" + std::to_string(shop.number));
    switch (category.kind) {
        case CategoryKind::Scid:
            return base + "/search.htm?search=y&scid=" + category.key + "&viewType=grid";
        case CategoryKind::CatId:
            return base + "/search.htm?search=y&catId=" + category.key + "&viewType=grid";
        case CategoryKind::CategoryPath:
            return base + "/category-" + category.key + ".htm";
        case CategoryKind::OfferlistPath:
        default:
            return base + "/page/offerlist_" + category.key + ".htm";
    }
}

const Offer* Catalogue::find_offer(const std::string& id) const {
    const auto found = offer_index_.find(id);
    return found == offer_index_.end() ? nullptr : &offers_[found->second];
}

void Catalogue::build_credentials(const SimOptions& options) {
    // Mixing the seed with a constant gives the credentials a stream independent of the shops.
    // Changing shop or offer options therefore leaves the credentials the same for a given seed.
    Random random(mix64(seed_ ^ 0xC0FFEEULL));
    for (int i = 0; i < options.credentials; ++i) {
        credentials_.push_back({credential_text(random, 7), credential_text(random, 10)});
    }
}

void Catalogue::build_shops(const SimOptions& options) {
    static const std::array<PageStyle, 4> kStyleCycle = {PageStyle::Classic, PageStyle::Street,
                                                         PageStyle::Mall, PageStyle::ClassicFallback};
    static const std::array<CategoryKind, 4> kKindCycle = {
        CategoryKind::Scid, CategoryKind::CatId, CategoryKind::CategoryPath, CategoryKind::OfferlistPath};
    // With five or more shops, the last shop is empty and the one before it is big. With fewer,
    // both are 0, which matches no shop number.
    const int empty_shop = options.shops >= 5 ? options.shops : 0;
    const int big_shop = options.shops >= 5 ? options.shops - 1 : 0;
    Random random(mix64(seed_));
    for (int number = 1; number <= options.shops; ++number) {
        Shop shop;
        shop.number = number;
        // The origin is chosen by number%4, so shop 4 takes kOrigins[0]; only the style word is
        // random.
        shop.name = std::string(kOrigins[static_cast<std::size_t>(number % 4)]) + pick(random, kStyles) +
                    "服饰商行" + std::to_string(number) + "号店";
        shop.style = kStyleCycle[static_cast<std::size_t>((number - 1) % 4)];
        int offer_count = options.offers_per_shop;
        if (number == empty_shop) {
            offer_count = 0;
        } else if (number == big_shop) {
            shop.page_size = 2;
            // Page size 2 with 2*36+1 = 73 offers gives 37 list pages.
            offer_count = 2 * 36 + 1;  // 37 list pages
        }
        for (int i = 0; i < offer_count; ++i) {
            shop.offers.push_back(offers_.size());
            offers_.push_back(make_offer(random, number, options));
        }
        if (offer_count > 0) {
            // A shop with offers gets two categories. Category c takes shop positions c, c+2, ...,
            // so five offers split as 0,2,4 and 1,3. Its kind is (number+c)%4, so shop 1 gets
            // CatId and CategoryPath.
            for (int c = 0; c < 2; ++c) {
                Category category;
                category.kind = kKindCycle[static_cast<std::size_t>((number + c) % 4)];
                category.key = digits(random, 8);
                category.name = std::string(pick(random, kProducts)) + "专区";
                for (std::size_t i = static_cast<std::size_t>(c); i < shop.offers.size(); i += 2) {
                    category.offers.push_back(shop.offers[i]);
                }
                shop.categories.push_back(std::move(category));
            }
        }
        shops_.push_back(std::move(shop));
    }
    // One offer of shop 1 that no list shows: it is recommended below every pager.
    const std::size_t decoy = offers_.size();
    offers_.push_back(make_offer(random, 1, options));
    for (Shop& shop : shops_) {
        shop.decoy_offer = decoy;
    }
    // Overwrites the reserved zeros with each offer's real position, the decoy's included.
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        offer_index_[offers_[i].id] = i;
    }
}

Offer Catalogue::make_offer(Random& random, int shop, const SimOptions& options) {
    Offer offer;
    // An id is redrawn while it is already in the index. The reservation in the next step is what
    // makes earlier ids of this build visible here.
    do {
        offer.id = digits(random, 12);
    } while (offer_index_.count(offer.id) != 0);
    offer_index_[offer.id] = 0;  // reserved; the real index is set once all offers exist
    offer.shop = shop;

    const std::string product = pick(random, kProducts);
    offer.title = std::string(pick(random, kStyles)) + product + " " + pick(random, kTrade);
    // Some titles hold the characters that the title clean-up replaces; one in ten subjects holds a
    // "<", which the open API can only send inside CDATA.
    static const std::array<const char*, 5> kTitleQuirks = {" 男&女", " Lady's", " *爆款*", " 大码|小码",
                                                            " 特价?"};
    // Draws 0-4 append a quirk, draw 5 sends the subject in CDATA, and draws 6-9 leave the title
    // plain.
    const int quirk = random.below(10);
    if (quirk < static_cast<int>(kTitleQuirks.size())) {
        offer.title += kTitleQuirks[static_cast<std::size_t>(quirk)];
    }
    const bool subject_cdata = quirk == static_cast<int>(kTitleQuirks.size());
    const std::string api_extra = subject_cdata ? " <新品>" : "";
    offer.subject_xml =
        subject_cdata ? "<![CDATA[" + offer.title + api_extra + "]]>" : escape_markup(offer.title, true);

    // cents falls in 500-20499, a price of 5.00 to 204.99. The retail price is double that.
    const int cents = 500 + random.below(20000);
    offer.price = money(cents);
    offer.retail_price = money(cents * 2);
    offer.amount = std::to_string(100 + random.below(99900));
    offer.unit_weight = money(5 + random.below(300));
    offer.unit = pick(random, kUnits);
    offer.amount_on_sale = std::to_string(10 + random.below(9990));
    offer.category_id = digits(random, 7);
    offer.send_goods_id = digits(random, 8);
    offer.freight_template_id = digits(random, 7);
    offer.term_offer_process = random.below(2) == 0 ? "-1" : "180";
    static const std::array<const char*, 3> kTradeSupported = {"true", "false", "True"};
    offer.sku_trade_supported = pick(random, kTradeSupported);

    offer.features.emplace_back("287", pick(random, kMaterials));
    offer.features.emplace_back("1398", pick(random, kOrigins));
    if (random.below(2) == 0) {
        offer.features.emplace_back("3216", pick(random, kColours));
    }

    switch (random.below(3)) {
        case 0:
            // Integer division: 1234 cents gives 1234*9/10 = 1110, shown as "11.10".
            offer.price_ranges = {{"1-99", offer.price}, {"≥100", money(cents * 9 / 10)}};
            break;
        case 1:
            offer.price_ranges = {
                {"2-9", offer.price}, {"10-99", money(cents * 95 / 100)}, {"≥100", money(cents * 9 / 10)}};
            break;
        default:
            offer.price_ranges = {{"≥1", offer.price}};
            break;
    }

    const int sku_kind = random.below(4);  // 0 none, 1 one level, 2 two levels, 3 two levels with gaps
    const int colour_count = 1 + random.below(3);
    const int colour_start = random.below(static_cast<int>(kColours.size()));
    // A leaf's price adds 0-4 whole units to the offer's cents. With gaps, each of price, retail
    // price and booking count is dropped on about a third of the draws.
    auto leaf = [&](const std::string& fid, const std::string& value, bool gaps) {
        SkuLeaf sku;
        sku.fid = fid;
        sku.value = value;
        sku.spec_id = hex32(random);
        const int sku_cents = cents + 100 * random.below(5);
        // With gaps, each of these elements is missing from about a third of the SKUs.
        auto sometimes = [&](std::string value) -> std::optional<std::string> {
            return !gaps || random.below(3) != 0 ? std::optional(std::move(value)) : std::nullopt;
        };
        sku.price = sometimes(money(sku_cents));
        sku.retail_price = sometimes(money(sku_cents * 2));
        sku.can_book_count = sometimes(std::to_string(random.below(1000)));
        // The sale count is set unconditionally, with or without gaps.
        sku.sale_count = std::to_string(random.below(500));
        return sku;
    };
    // With sku_kind 0 the loop body never runs, so the offer has no SKUs. Colours wrap around
    // kColours from a random start.
    for (int c = 0; c < colour_count && sku_kind != 0; ++c) {
        const std::string colour = kColours[static_cast<std::size_t>((colour_start + c) % kColours.size())];
        if (sku_kind == 1) {
            SkuLeaf sku = leaf("3216", colour, false);
            if (random.below(4) == 0) {
                sku.sale_count = "";  // no entry is built from it
            }
            offer.one_level_skus.push_back(sku);
            continue;
        }
        SkuGroup group{"3216", colour, {}};
        const int size_count = 1 + random.below(3);
        for (int s = 0; s < size_count; ++s) {
            // Sizes always start from S, so one to three children take S, M, L in order. Gaps
            // apply only to kind 3.
            group.children.push_back(leaf("450", kSizes[static_cast<std::size_t>(s)], sku_kind == 3));
        }
        offer.two_level_skus.push_back(group);
    }

    const std::string taobao =
        "http://img0" + std::to_string(1 + random.below(4)) + ".taobaocdn.localhost:" + std::to_string(port_);
    const std::string other =
        "http://gd" + std::to_string(1 + random.below(3)) + ".pics.localhost:" + std::to_string(port_);
    // Only offers with SKUs can get SKU pictures, one per colour, keyed c3216_0, c3216_1, ...
    if (sku_kind != 0 && random.below(2) == 0) {
        offer.sku_pics_name = random.below(2) == 0 ? "color" : "颜色";
        for (int c = 0; c < colour_count; ++c) {
            offer.sku_pics.emplace_back("c3216_" + std::to_string(c),
                                        taobao + "/img/sku/" + offer.id + "_" + std::to_string(c) + ".jpg");
        }
    }

    static const std::array<const char*, 3> kExtensions = {".jpg", ".png", ".gif"};
    // Named gallery kinds give one picture each. Hosts alternate starting with the first host,
    // extensions cycle .jpg, .png, .gif, and the random gallery count drops to 0.
    for (std::size_t k = 0; k < options.gallery_kinds.size(); ++k) {
        offer.gallery.push_back((k % 2 == 0 ? taobao : other) + "/img/" + options.gallery_kinds[k] + "/" +
                                offer.id + "_" + std::to_string(k) + kExtensions[k % kExtensions.size()]);
    }
    // Otherwise the gallery count is the fixed option or a random 0-8.
    const int gallery_count = !options.gallery_kinds.empty() ? 0
                              : options.gallery_pictures     ? *options.gallery_pictures
                                                             : random.below(9);
    for (int k = 0; k < gallery_count; ++k) {
        // Failing /img/gone/ pictures appear only without a fixed count, on about one draw in
        // twelve.
        const bool fails = !options.gallery_pictures && random.below(12) == 0;
        offer.gallery.push_back((random.below(2) == 0 ? taobao : other) +
                                (fails ? "/img/gone/" : "/img/main/") + offer.id + "_" + std::to_string(k) +
                                pick(random, kExtensions));
    }

    const int description_count =
        options.description_pictures ? *options.description_pictures : random.below(7);
    // About a third of the offers send their details inside CDATA, the rest escaped.
    offer.details_in_cdata = random.below(3) == 0;
    offer.details_html =
        make_details(random, offer, description_count, options.description_pictures.has_value());
    return offer;
}

// Both hosts are drawn once per description and shared by all its pictures. The intro paragraph
// carries entity references and a "\r\n" line end.
std::string Catalogue::make_details(Random& random, const Offer& offer, int picture_count, bool all_load) {
    const std::string port = std::to_string(port_);
    const std::string taobao = "img0" + std::to_string(1 + random.below(4)) + ".taobaocdn.localhost:" + port;
    const std::string other = "gd" + std::to_string(1 + random.below(3)) + ".pics.localhost:" + port;
    std::string html = "<p style=\"text-align:center\">产品介绍：" + offer.title +
                       "&nbsp;品质保证, 假一赔十&nbsp;&ldquo;厂家直销&rdquo;&hellip;&mdash;</p>\r\n";
    html += "<p>材质, 做工, 包装 &amp; 物流都有保障</p>\n";
    // Named kinds replace the random pictures. Each name is mapped to its position in
    // description_picture_kinds(), and the modulus keeps that position inside the template table.
    // picture_count is then zeroed so no random pictures follow.
    if (!description_kinds_.empty()) {
        const auto& names = description_picture_kinds();
        for (std::size_t j = 0; j < description_kinds_.size(); ++j) {
            const auto index = static_cast<std::size_t>(
                std::find(names.begin(), names.end(), description_kinds_[j]) - names.begin());
            const auto& [on_taobao, markup] = kDescriptionPictures[index % kDescriptionPictures.size()];
            html +=
                fill_picture_markup(markup, on_taobao ? taobao : other, offer.id + "_" + std::to_string(j));
        }
        picture_count = 0;
    }
    for (int j = 0; j < picture_count; ++j) {
        const std::string token = offer.id + "_" + std::to_string(j);
        // With a fixed picture count (benchmarks) every picture loads; otherwise every kind occurs.
        const auto& [on_taobao, markup] =
            kDescriptionPictures[static_cast<std::size_t>(random.below(all_load ? 6 : 8))];
        html += fill_picture_markup(markup, on_taobao ? taobao : other, token);
    }
    // Every description ends with a link to the offer's shop and one to the offer's own page.
    html += "<p><a href=\"http://" + host("shop" + std::to_string(offer.shop)) +
            "/\" target=\"_blank\">进入本店</a> <a href=\"" + offer_address(offer) + "\">查看详情</a></p>";
    return html;
}

}  // namespace quorvane::sim
