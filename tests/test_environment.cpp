// A test program started by hand, not through ctest, gets the environment ctest gives
// it: no display, and user settings and documents in the build folder, never in the
// home folder of whoever runs it. Variables already set are left as they are.
#include <cstdlib>

namespace {

struct ShelteredTestEnvironment {
    ShelteredTestEnvironment() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("OB7_TEST_DATA", OB7_TEST_DATA_FOLDER, 0);
        ::setenv("OB7_DATA_DIR", OB7_DATA_FOLDER, 0);
        ::setenv("XDG_CONFIG_HOME", OB7_TEST_USER_FOLDER, 0);
        ::setenv("XDG_DOCUMENTS_DIR", OB7_TEST_DOCUMENTS_FOLDER, 0);
    }
};

const ShelteredTestEnvironment shelteredTestEnvironment;

}  // namespace
