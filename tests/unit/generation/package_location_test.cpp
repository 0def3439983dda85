/*
 * Checks, case by case, how derive_location splits a package path into a save folder and a base
 * name. The save folder is everything up to and including the last slash. The base name is the
 * file name up to its first dot, and it is empty when the name has no dot or starts with one.
 */
#include "generation/package_location.h"

#include <gtest/gtest.h>

namespace quorvane::generation {
namespace {

TEST(DeriveLocation, Table) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
    };
    const Case cases[] = {
        {"/data/aliT1400000000.csv", "/data/", "aliT1400000000"},
        {"/out/pack.v2.csv", "/out/", "pack"},  // the file is still written to pack.v2.csv
        {"/out.d/pack", "/out.d/", ""},         // no "." in the file name
        {"/out/.hidden.csv", "/out/", ""},      // starts with "."
        {"pack.csv", "", "pack"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const PackageLocation location = derive_location(c.path);
        EXPECT_EQ(location.save_folder, c.folder) << c.path;
        EXPECT_EQ(location.base_name, c.base) << c.path;
    }
    // The folder "/out/" joined with the base name "pack" gives "/out/pack"; the ".v2.csv" tail
    // takes no part in it.
    EXPECT_EQ(package_folder(derive_location("/out/pack.v2.csv")), "/out/pack");
}

}  // namespace
}  // namespace quorvane::generation
