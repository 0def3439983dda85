/*
 * Runs the simulator's pieces one at a time: the flag parser on accepted and rejected arguments,
 * the credential storage rotation against the restore rule, the catalogue's repeatability and
 * shape, the offer XML documents, and the generated pictures. The pictures are checked twice:
 * first by their opening and closing bytes and by how variants differ, then by decoding them with
 * libjpeg, libpng and giflib. Each decoder helper takes the bytes and returns only a Size, with
 * {0, 0} when the library refuses them, so the tests compare sizes and never pixels.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <set>

#include "api_documents.h"
#include "catalogue.h"
#include "pictures.h"
#include "sim_options.h"
#include "xml/xml_document.h"

namespace quorvane::sim {
namespace {

TEST(SimOptions, ParsesFlagsAndRejectsBadOnes) {
    std::string error;
    const auto options = parse_sim_options({"--port", "0", "--seed=7", "--faults", "reset=0.1,badxml=0.25",
                                            "--gallery-pictures", "3", "--quiet", "--lock-after", "5"},
                                           error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->seed, 7u);
    // One --faults value reaches both fault sets: the reset rate 0.1 reads back from the API
    // faults and from the picture faults alike.
    EXPECT_DOUBLE_EQ(options->api_faults.reset, 0.1);
    EXPECT_DOUBLE_EQ(options->picture_faults.reset, 0.1);
    EXPECT_DOUBLE_EQ(options->api_faults.badxml, 0.25);
    EXPECT_EQ(options->gallery_pictures, 3);
    // No flag named description pictures was given, so the field keeps its default of false.
    EXPECT_FALSE(options->description_pictures);
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->lock_after, 5);
    // An empty argument list still parses and gives the default port 8790.
    EXPECT_EQ(parse_sim_options({}, error)->port, 8790);

    // Each argument list below must fail on its own and leave a message, among them a port above
    // 65535, a flag without its value, a rate above 1, two rates that together pass 1, and a
    // non-numeric shop count.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"},
        {"--port"},
        {"--faults", "reset=2"},
        {"--faults", "reset=0.6,hang=0.6"},
        {"--faults", "slow=0.1"},
        {"--credentials", "2", "--bad-credentials", "3"},
        {"--threads", "8"},
        {"--shops", "x"},
        {"--unknown"},
    };
    for (const auto& arguments : bad) {
        error.clear();
        // arguments[0] names the failing list in the test output.
        EXPECT_FALSE(parse_sim_options(arguments, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimCredentials, StoredValuesRestoreByTheProgramsRule) {
    // The program restores a value of length L stored with count k as its last L - k bytes followed by
    // its first k bytes.
    auto restore = [](const std::string& stored, std::size_t k) {
        return stored.substr(k) + stored.substr(0, k);
    };
    // rotate_for_storage moves the last k bytes to the front: ABCDEFG with k = 3 gives EFGABCD.
    // restore then takes bytes from k on (ABCD) and puts the first k (EFG) after them, giving back
    // ABCDEFG.
    EXPECT_EQ(rotate_for_storage("ABCDEFG", 3), "EFGABCD");
    EXPECT_EQ(restore(rotate_for_storage("ABCDEFG", kAppkeyRotation), kAppkeyRotation), "ABCDEFG");
    EXPECT_EQ(restore(rotate_for_storage("0123456789", kAppsecretRotation), kAppsecretRotation),
              "0123456789");
}

TEST(SimCatalogue, DeterministicWithTheShapesTheTestsNeed) {
    std::string error;
    const SimOptions options = *parse_sim_options({"--seed", "4"}, error);
    // Two catalogues built from the same seed and port must give byte-equal documents, offer by
    // offer.
    const Catalogue first(options, 8790), second(options, 8790);
    ASSERT_EQ(first.offers().size(), second.offers().size());
    for (std::size_t i = 0; i < first.offers().size(); ++i) {
        EXPECT_EQ(offer_document(first, first.offers()[i]), offer_document(second, second.offers()[i]));
    }
    // Offer ids must be unique across the whole catalogue, and no gallery may hold more than 8
    // pictures.
    std::set<std::string> ids;
    for (const Offer& offer : first.offers()) {
        EXPECT_TRUE(ids.insert(offer.id).second) << offer.id;
        EXPECT_LE(offer.gallery.size(), 8u);
    }
    // The shop count, the page count of the fifth shop and the empty sixth shop are the shapes
    // this test requires of seed 4.
    ASSERT_EQ(first.shops().size(), 6u);
    EXPECT_GT(first.shops()[4].page_count(), 35);
    EXPECT_TRUE(first.shops()[5].offers.empty());
    for (const Credential& credential : first.credentials()) {
        // These lengths match the 7- and 10-byte values used by the rotation test above.
        EXPECT_EQ(credential.appkey.size(), 7u);
        EXPECT_EQ(credential.appsecret.size(), 10u);
    }
}

TEST(SimDocuments, MalformedAnswerYieldsNoOffer) {
    std::string error;
    const Catalogue catalogue(*parse_sim_options({"--shops", "1"}, error), 8790);
    const Offer& offer = catalogue.offers().front();
    xml::XmlDocument good, bad;
    ASSERT_TRUE(good.load(offer_document(catalogue, offer), true, true));
    EXPECT_FALSE(good.text_at("rsp/Responses/Response/Result/result/toReturn/subject").empty());
    // The load result is ignored on purpose; what matters is that neither the subject path nor the
    // message path yields any text.
    bad.load(malformed_offer_document(offer), true, true);
    EXPECT_EQ(bad.text_at("rsp/Responses/Response/Result/result/toReturn/subject"), "");
    EXPECT_EQ(bad.text_at("@1/msg"), "");
}

TEST(SimPictures, DistinctFilesOfEachFormat) {
    struct Case {
        PictureFormat format;
        std::string magic;
        std::string trailer;
    };
    const Case cases[] = {
        {PictureFormat::Jpeg, "\xFF\xD8\xFF\xE0", "\xFF\xD9"},
        {PictureFormat::Png, "\x89PNG\r\n\x1A\n", std::string("IEND\xAE\x42\x60\x82", 8)},
        {PictureFormat::Gif, "GIF89a", std::string("\0;", 2)},
    };
    for (const Case& c : cases) {
        // Variants 1 and 2 must differ, and a repeated call with variant 1 must give the same
        // bytes.
        const std::string one = make_picture(c.format, 1), two = make_picture(c.format, 2);
        EXPECT_EQ(one.substr(0, c.magic.size()), c.magic);
        EXPECT_EQ(one.substr(one.size() - c.trailer.size()), c.trailer);
        EXPECT_NE(one, two);
        EXPECT_EQ(one, make_picture(c.format, 1));
    }
}

// The dimensions that the standard decoders read from a picture, or {0, 0} when they reject it.
struct Size {
    int width = 0, height = 0;
    // The defaulted equality lets EXPECT_EQ compare and print sizes directly.
    friend bool operator==(const Size&, const Size&) = default;
};

// manager must stay the first member: error_exit receives only the err pointer, and casting it
// back to JpegReadError reaches jump only because manager sits at offset zero.
struct JpegReadError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

Size jpeg_size(const std::string& bytes) {
    jpeg_decompress_struct info{};
    JpegReadError error{};
    info.err = jpeg_std_error(&error.manager);
    // Replacing error_exit makes a fatal libjpeg error jump back to the setjmp below instead of
    // ending the process; the lambda captures nothing, so it converts to the function pointer
    // libjpeg expects.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegReadError*>(common->err)->jump, 1);
    };
    // setjmp returns nonzero only when error_exit jumped here, so the decoder is torn down and the
    // result is {0, 0}.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // Every scanline is read into one row buffer, so the whole image goes through the decoder and
    // not only its header.
    std::vector<unsigned char> row(info.output_width * static_cast<unsigned>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    const Size size{static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
    jpeg_destroy_decompress(&info);
    return size;
}

Size png_size(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The simplified libpng API returns 0 on failure, and each failure ends in {0, 0}.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    // Asking for RGB fixes the pixel layout that PNG_IMAGE_SIZE measures, and stride 0 means rows
    // packed one after another.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

// The read position that giflib's callback advances through the string.
struct GifSource {
    const std::string* bytes;
    std::size_t at = 0;
};

Size gif_size(const std::string& bytes) {
    GifSource source{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &source,
        [](GifFileType* file, GifByteType* out, int length) {
            auto* from = static_cast<GifSource*>(file->UserData);
            // The copy is clamped to the bytes that remain, so at the end the callback returns
            // fewer bytes than asked instead of reading past the string.
            const std::size_t n = std::min(static_cast<std::size_t>(length), from->bytes->size() - from->at);
            std::copy_n(from->bytes->data() + from->at, n, out);
            from->at += n;
            return static_cast<int>(n);
        },
        &error);
    if (gif == nullptr) {
        return {};
    }
    // The picture counts as read only if giflib loads the whole stream and finds exactly one
    // image; the size is the logical screen size.
    const bool read = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
    const Size size = read ? Size{gif->SWidth, gif->SHeight} : Size{};
    DGifCloseFile(gif, &error);
    return size;
}

TEST(SimPictures, TheStandardDecodersReadThem) {
    // Every variant must decode to 32 by 32 in all three formats, and the JPEG must stay under
    // 8000 bytes.
    for (std::uint64_t variant : {1u, 77u, 123456789u}) {
        EXPECT_EQ(jpeg_size(make_picture(PictureFormat::Jpeg, variant)), (Size{32, 32})) << variant;
        EXPECT_EQ(png_size(make_picture(PictureFormat::Png, variant)), (Size{32, 32})) << variant;
        EXPECT_EQ(gif_size(make_picture(PictureFormat::Gif, variant)), (Size{32, 32})) << variant;
        EXPECT_LT(make_picture(PictureFormat::Jpeg, variant).size(), 8000u);
    }
}

}  // namespace
}  // namespace quorvane::sim
