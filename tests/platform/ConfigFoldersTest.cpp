/*
 * Runs the environment readers and the folder lookups under chosen variable values. Each
 * ScopedVariable sets or clears one variable and puts the old value back when its scope ends, so
 * no case sees what an earlier one set. In the tables nullopt stands for an unset variable, as
 * distinct from an empty one. Paths are compared as strings; the tests create none of these
 * folders.
 */
#include "platform/ConfigFolders.h"
#include "platform/Environment.h"
#include "ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace sennwick::platform;

TEST (Environment, EmptyIsSetButHasNoText)
{
    {
        ScopedVariable v ("SENNWICK_TEST_VARIABLE", std::string());
        EXPECT_EQ (environmentValue ("SENNWICK_TEST_VARIABLE"), std::optional<std::string> (""));
        EXPECT_EQ (environmentText ("SENNWICK_TEST_VARIABLE"), "");
    }
    {
        ScopedVariable v ("SENNWICK_TEST_VARIABLE", std::nullopt);
        EXPECT_FALSE (environmentValue ("SENNWICK_TEST_VARIABLE").has_value());
    }
    ScopedVariable v ("SENNWICK_TEST_VARIABLE", std::string ("on"));
    EXPECT_EQ (environmentText ("SENNWICK_TEST_VARIABLE"), "on");
    // A null name is answered like an unset variable.
    EXPECT_FALSE (environmentValue (nullptr).has_value());
}

TEST (ConfigFolders, UserFolderFollowsXdgThenHome)
{
    struct Case
    {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    // A slash at the end of HOME is not doubled: /home/u/ gives /home/u/.config. With neither
    // variable set the result is empty, not a relative .config.
    const Case cases[] = {
        { "/tmp/config", "/home/u", "/tmp/config" },
        { "", "/home/u", "/home/u/.config" },
        { std::nullopt, "/home/u/", "/home/u/.config" },
        { "relative/config", "/home/u", "/home/u/.config" }, // only absolute paths count
        { std::nullopt, std::nullopt, "" },
    };

    for (const auto& c : cases)
    {
        // Both variables are set or cleared in every pass, so the machine's own HOME cannot slip
        // into a case.
        ScopedVariable xdg ("XDG_CONFIG_HOME", c.xdg);
        ScopedVariable home ("HOME", c.home);
        EXPECT_EQ (userConfigFolder(), c.expected) << c.xdg.value_or ("(unset)");
    }

    EXPECT_EQ (allUsersConfigFolder(), "/etc/xdg");
}

TEST (ConfigFolders, DataFoldersFollowXdgThenDefaults)
{
    {
        ScopedVariable xdg ("XDG_DATA_HOME", std::string ("/tmp/data"));
        EXPECT_EQ (userDataFolder(), "/tmp/data");
    }
    {
        ScopedVariable xdg ("XDG_DATA_HOME", std::string ("relative"));
        ScopedVariable home ("HOME", std::string ("/home/u"));
        EXPECT_EQ (userDataFolder(), "/home/u/.local/share");
        EXPECT_EQ (homeFolder(), "/home/u");
    }

    struct Case
    {
        std::optional<std::string> dirs;
        std::vector<std::string> expected;
    };
    // Relative and empty items are dropped and the rest keep their order and spelling: of the four
    // items in the third case two remain, the last with its slash. When no item remains, the
    // defaults are used.
    const Case cases[] = {
        { std::nullopt, { "/usr/local/share", "/usr/share" } },
        { "", { "/usr/local/share", "/usr/share" } },
        { "/opt/share:relative::/srv/share/", { "/opt/share", "/srv/share/" } },
        { "relative", { "/usr/local/share", "/usr/share" } },
    };
    for (const auto& c : cases)
    {
        ScopedVariable dirs ("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ (sharedDataFolders(), c.expected) << c.dirs.value_or ("(unset)");
    }
    EXPECT_EQ (allUsersDataFolders(), (std::vector<std::string> { "/usr/local/share", "/usr/share" }));
}
