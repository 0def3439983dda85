// The sandbox's marketplace content: shops, their categories and offers, and the credential pairs, all
// derived from the seed so that two runs with the same flags serve the same bytes. Texts are UTF-8 here;
// pages convert them to GBK, the open API sends them as UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deterministic.h"
#include "sim_options.h"

namespace quorvane::sim {

struct Credential {
    std::string appkey;     // 7 characters
    std::string appsecret;  // 10 characters
};

struct SkuLeaf {
    std::string fid, value, spec_id;
    std::optional<std::string> price, retail_price, can_book_count, sale_count;
};

struct SkuGroup {  // a two-level SKU: the first attribute with its second-level children
    std::string fid, value;
    std::vector<SkuLeaf> children;
};

struct Offer {
    std::string id;
    int shop = 0;             // 1-based
    std::string title;        // plain title as list and offer pages show it
    std::string subject_xml;  // the subject element's content, escaped or in CDATA
    std::string price;        // the list price
    std::string amount, unit_weight, unit, retail_price;
    std::vector<std::pair<std::string, std::string>> features;      // fid, value
    std::vector<std::pair<std::string, std::string>> price_ranges;  // range, price
    std::vector<SkuGroup> two_level_skus;
    std::vector<SkuLeaf> one_level_skus;
    std::string sku_pics_name;  // element name inside skuPics; empty: no skuPics
    std::vector<std::pair<std::string, std::string>> sku_pics;  // key element, picture address
    std::string amount_on_sale, category_id, send_goods_id, freight_template_id, term_offer_process;
    std::string sku_trade_supported;  // "true", "false" or "True"
    std::string details_html;         // the description as HTML
    bool details_in_cdata = false;
    std::vector<std::string> gallery;  // main picture addresses
};

enum class PageStyle {
    Classic,          // quirks mode, no doctype: template 1; offer-count and page-count form 1
    ClassicFallback,  // quirks mode by doctype: template 1; erinfo_wplist and page-count form 2
    Street,           // standards mode: template 3; offer-count and page-count form 3
    Mall,             // standards mode: template 4; offer-count and page-count form 3
};

enum class CategoryKind { Scid, CatId, CategoryPath, OfferlistPath };

struct Category {
    std::string key;
    CategoryKind kind = CategoryKind::Scid;
    std::string name;
    std::vector<std::size_t> offers;  // indexes into Catalogue::offers
};

struct Shop {
    int number = 0;
    std::string name;
    PageStyle style = PageStyle::Classic;
    int page_size = 8;
    std::vector<std::size_t> offers;
    std::vector<Category> categories;
    std::size_t decoy_offer = 0;  // an offer of another shop, shown after the pager

    int page_count() const;
};

class Catalogue {
  public:
    Catalogue(const SimOptions& options, int port);

    const std::vector<Shop>& shops() const { return shops_; }
    const std::vector<Offer>& offers() const { return offers_; }
    const std::vector<Credential>& credentials() const { return credentials_; }
    const Offer* find_offer(const std::string& id) const;
    int port() const { return port_; }

    // "name.localhost:PORT"
    std::string host(const std::string& name) const;
    // The address of an offer's page on the offer-detail host.
    std::string offer_address(const Offer& offer) const;
    // The address a user types for a category (list mode).
    std::string category_address(const Shop& shop, const Category& category) const;

  private:
    void build_credentials(const SimOptions& options);
    void build_shops(const SimOptions& options);
    Offer make_offer(Random& random, int shop, const SimOptions& options);
    std::string make_details(Random& random, const Offer& offer, int picture_count, bool all_load);

    int port_;
    std::uint64_t seed_;
    std::vector<Shop> shops_;
    std::vector<Offer> offers_;
    std::map<std::string, std::size_t> offer_index_;
    std::vector<Credential> credentials_;
    std::vector<std::string> description_kinds_;
};

}  // namespace quorvane::sim
