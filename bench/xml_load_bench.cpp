// Loading open-API offer responses: XmlTree::load next to pugixml on the same bytes, split into the
// UTF-8 to GBK conversion, the parse of already converted text, and the whole load; the memory a loaded
// tree keeps; and walking a list of 1,000 repeated elements by read-and-remove.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "xml/xml_document.h"

// Bytes the process holds from the allocator (small blocks plus mmap-ed large ones).
static long long heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

namespace {

using quorvane::xml::XmlDocument;
using quorvane::xml::XmlTree;

// Chinese text of `bytes` UTF-8 bytes (three per character), cycling through common characters.
std::string chinese(std::size_t bytes, std::size_t seed) {
    static const std::string kCharacters =
        "新款韩版女装夏季修身显瘦连衣裙纯棉短袖时尚百搭休闲宽松大码长裙厂家直销批发包邮正品质量保证"
        "颜色尺码红色蓝色黑色白色均码面料成分产地广州杭州深圳货号规格重量库存价格优惠促销欢迎选购";
    const std::size_t characters = kCharacters.size() / 3;
    std::string out;
    out.reserve(bytes);
    for (std::size_t i = 0; out.size() + 3 <= bytes; ++i) {
        out.append(kCharacters, ((i * 7 + seed) % characters) * 3, 3);
    }
    return out;
}

// One offer's <toReturn> element: a 100 KB CDATA description, 40 imageList entries, 200 skuArray
// children, and the plain fields, about 300 KB in all.
std::string offer_element(std::size_t seed) {
    std::string x = "<toReturn><offerId>" + std::to_string(520000000 + seed) + "</offerId><subject>" +
                    chinese(90, seed) + "</subject><amount>9999</amount><unit>" + chinese(3, seed) +
                    "</unit><priceUnit>" + chinese(3, seed + 1) +
                    "</priceUnit><weightPerUnit>0.35</weightPerUnit><details><![CDATA[";
    for (std::size_t para = 0; x.size() < 100 * 1024; ++para) {
        x += "<p style=\"text-align: center;\">" + chinese(600, seed + para) +
             "<img src=\"http://img.example.com/img/ibank/2014/" + std::to_string(para) + ".jpg\" /></p>\n";
    }
    x += "]]></details><imageList>";
    for (int i = 0; i < 40; ++i) {
        const std::string base = "img/ibank/2014/" + std::to_string(seed * 100 + i) + "/";
        x += "<image><originalImageURI>" + base + "a.jpg</originalImageURI><size310x310URL>" + base +
             "a.310x310.jpg</size310x310URL><summURL>" + base + "a.summ.jpg</summURL><isMain>" +
             (i == 0 ? "true" : "false") + "</isMain><title>" + chinese(60, seed + i) + "</title></image>";
    }
    x += "</imageList><skuArray>";
    for (int i = 0; i < 200; ++i) {
        x += "<skuArray><specId>" + std::to_string(1000000 + i) + "</specId><price>" +
             std::to_string(10 + i) + ".50</price><retailPrice>" + std::to_string(20 + i) +
             ".00</retailPrice><amountOnSale>" + std::to_string(100 + i) +
             "</amountOnSale><attributes><attributeName>" + chinese(6, i) +
             "</attributeName><attributeValue>" + chinese(24, i) +
             "</attributeValue></attributes><attributes>"
             "<attributeName>" +
             chinese(6, i + 1) + "</attributeName><attributeValue>" + chinese(400, i + 2) +
             "</attributeValue></attributes><skuId>" + std::to_string(3000000000LL + i) +
             "</skuId></skuArray>";
    }
    x += "</skuArray><productFeatureList>";
    for (int i = 0; i < 60; ++i) {
        x += "<productFeature><name>" + chinese(12, i) + "</name><value>" + chinese(400, i + seed) +
             "</value><fid>" + std::to_string(1000 + i) + "</fid></productFeature>";
    }
    return x + "</productFeatureList></toReturn>";
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string offer_response() {
    return kDeclaration +
           "<rsp><Responses><Response><Result><success>true</success><total>1</total><result>" +
           offer_element(1) + "</result></Result></Response></Responses></rsp>";
}

std::string twenty_offers() {
    std::string x = kDeclaration + "<offers>";
    for (std::size_t i = 0; i < 20; ++i) {
        x += offer_element(i);
    }
    return x + "</offers>";
}

// The same document in GBK, declared so that the load does not convert it again.
std::string converted(const std::string& utf8) {
    std::string gbk = quorvane::common::utf8_to_gbk(utf8);
    const std::size_t at = gbk.find("UTF-8");
    return gbk.replace(at, 5, "gb2312");
}

const std::string& document(int which) {
    static const std::string kOffer = offer_response();
    static const std::string kTwenty = twenty_offers();
    return which == 0 ? kOffer : kTwenty;
}
const std::string& converted_document(int which) {
    static const std::string kOffer = converted(document(0));
    static const std::string kTwenty = converted(document(1));
    return which == 0 ? kOffer : kTwenty;
}

void label(benchmark::State& state, const std::string& bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(state.range(0) == 0 ? "offer 300KB" : "20 offers 5MB");
}

void BM_ConvertOnly(benchmark::State& state) {
    const std::string& utf8 = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorvane::common::utf8_to_gbk(utf8));
    }
    label(state, utf8);
}

// Loads the bytes into one tree per run; a GBK document declared gb2312 measures the parse alone.
void tree_loads(benchmark::State& state, const std::string& bytes) {
    XmlTree tree;
    for (auto _ : state) {
        if (!tree.load(bytes, true, true)) {
            state.SkipWithError("load failed");
        }
    }
    label(state, bytes);
}

void pugixml_parses(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
            state.SkipWithError("pugixml failed");
        }
    }
    label(state, bytes);
}

void BM_ParseOnly(benchmark::State& state) {
    tree_loads(state, converted_document(static_cast<int>(state.range(0))));
}
void BM_PugixmlParseConverted(benchmark::State& state) {
    pugixml_parses(state, converted_document(static_cast<int>(state.range(0))));
}
void BM_WholeLoad(benchmark::State& state) {
    tree_loads(state, document(static_cast<int>(state.range(0))));
}
void BM_PugixmlParse(benchmark::State& state) {
    pugixml_parses(state, document(static_cast<int>(state.range(0))));
}

// Heap bytes a loaded tree keeps, against the document's size (the counters are the figures; the timing
// of this benchmark is meaningless).
void BM_TreeMemory(benchmark::State& state) {
    const std::string& utf8 = document(static_cast<int>(state.range(0)));
    long long tree_bytes = 0;
    long long pugixml_bytes = 0;
    for (auto _ : state) {
        {
            const long long before = heap_in_use();
            auto tree = std::make_unique<XmlTree>();
            tree->load(utf8, true, true);
            tree_bytes = heap_in_use() - before;
        }
        {
            const long long before = heap_in_use();
            auto doc = std::make_unique<pugi::xml_document>();
            doc->load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
            pugixml_bytes = heap_in_use() - before;
        }
    }
    state.counters["document_bytes"] = static_cast<double>(utf8.size());
    state.counters["tree_bytes"] = static_cast<double>(tree_bytes);
    state.counters["tree_per_document"] = static_cast<double>(tree_bytes) / static_cast<double>(utf8.size());
    state.counters["pugixml_bytes"] = static_cast<double>(pugixml_bytes);
    state.SetLabel(state.range(0) == 0 ? "offer 300KB" : "20 offers 5MB");
}

// Reads and removes the first of 1,000 repeated elements until none is left, as the generation worker
// walks its lists. Only the walk is timed.
void BM_WalkThousandElements(benchmark::State& state) {
    std::string xml = kDeclaration + "<rsp><Responses><Response><Result><result><toReturn><skuArray>";
    for (int i = 0; i < 1000; ++i) {
        xml += "<skuArray><specId>" + std::to_string(i) +
               "</specId><price>1.50</price><attributes>"
               "<attributeName>颜色</attributeName><attributeValue>红色</attributeValue></attributes></"
               "skuArray>";
    }
    xml += "</skuArray></toReturn></result></Result></Response></Responses></rsp>";
    const std::string list = "rsp/Responses/Response/Result/result/toReturn/skuArray";
    const std::string first = list + "/skuArray";
    XmlDocument doc;
    std::size_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.load(xml, true, true);
        state.ResumeTiming();
        while (doc.child_count(list).value_or(0) > 0) {
            read += doc.text_at(first + "/specId").size();
            read += doc.text_at(first + "/price").size();
            read += doc.text_at(first + "/attributes/attributeValue").size();
            doc.remove_at(first);
        }
    }
    benchmark::DoNotOptimize(read);
}

// The machine these run on is shared; with --benchmark_repetitions the fastest run is the figure to read.
double fastest(const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(BM_ConvertOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PugixmlParseConverted)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WholeLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PugixmlParse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_TreeMemory)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_WalkThousandElements)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
