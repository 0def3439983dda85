/*
 * Storage for DesktopTest's suite-wide sim, created and reset per suite.
 */
#include "desktop_fixture.h"

namespace quorvane::gui_test {

std::unique_ptr<testing::SimProcess> DesktopTest::sim_;

}  // namespace quorvane::gui_test
