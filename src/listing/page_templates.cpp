#include "listing/page_templates.h"

#include "common/gbk_literal.h"

namespace quorvane::listing {

using common::literals::operator""_gbk;

const std::vector<PageTemplate>& page_templates() {
    // The CR LF, LF and TAB characters below are part of the patterns: the rendered markup has them there.
    static const std::vector<PageTemplate> templates = {
        {"普通"_gbk, "class=title.*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes",
         ">￥</span> <em>(.*?)</em>"_gbk},
        {"旺铺"_gbk,
         "class=title [\\s\\S]*? href=\"(.*?)\" target=_blank>(.*?)</A>.*?\r\n<DIV class=attributes>",
         ">￥</span> <em>(.*?)</em>"_gbk},
        {"店铺街"_gbk, "\n<div class=\"image\">\\s*?<a href=\"(.*?)\" title=\"(.*?)\" target=\"_blank\">",
         "\">&yen;</span>\n        \t<em>(.*?)</em>"},
        {"新天猫"_gbk,
         "class=\"title\">\n[\\s\\S]*? href=\"(.*?)\" target=\"_blank\">(.*?)</A>[\\s\\S]*?<div "
         "class=\"attributes\">",
         ">￥</span>\n        \t<em>(.*?)</em>"_gbk},
    };
    return templates;
}

}  // namespace quorvane::listing
