// Loading the library sets the locale and time zone, and only those variables.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

TEST(EnvInit, LocaleAndTimeZoneAtLoad) {
    char tmpl[] = "/tmp/envroot.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    for (const char* sub : {"/var", "/var/local", "/var/local/system"})
        mkdir((dir + sub).c_str(), 0700);
    std::ofstream(dir + "/var/local/system/locale")
        << "LANG=de_DE.UTF-8\nLD_PRELOAD=/tmp/evil.so\nLC_TIME=en_GB.UTF-8\nTZ=Europe/Paris\n"
           "LANGUAGE=de";
    setenv("QZ_TEST_ROOT", dir.c_str(), 1);
    setenv("TZ", "UTC", 1);
    unsetenv("LANGUAGE");
    unsetenv("LD_PRELOAD");
    void* library = dlopen(ENVINIT_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_STREQ(getenv("LANG"), "de_DE.UTF-8");
    EXPECT_STREQ(getenv("LC_TIME"), "en_GB.UTF-8");
    EXPECT_STREQ(getenv("TZ"), "Europe/Paris");  // no time-zone file: the locale file's line
    EXPECT_EQ(getenv("LANGUAGE"), nullptr);      // a last line without a line feed
    EXPECT_EQ(getenv("LD_PRELOAD"), nullptr);    // not a locale or time-zone name
    dlclose(library);
    unsetenv("QZ_TEST_ROOT");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}
