// The built-in permission manifests and the grants derived from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "config/access/grant_table.h"
#include "config/access/manifest_table.h"

namespace vantorelle::config {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Checks the permission manifests and the grant table against lists written out by hand and
// against each other. The fixture builds the manifests first and derives the grants from them; the
// tests only read both. The manifest tests fix names, entry counts, the pairing of allowing and
// denying entries, and the order of the default sets. The grant tests compare the keys with a
// literal list, then rebuild the same keys from the default sets, so a change to a default set has
// to show up in the grants and in the literals here.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map)
    keys.push_back(key);
  return keys;
}

// The granted commands, plug-in by plug-in, as the grants list them.
std::vector<std::string> expected_grant_keys() {
  // Commands are spelled with underscores, as a call names them, while permission identifiers use
  // hyphens. The lists hold 8, 4, 5, 22, 9, 1, 16, 4 and 28 commands, 97 together.
  const std::vector<std::pair<std::string, std::vector<std::string>>> granted = {
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener",
        "remove_listener", "supports_multiple_windows", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory", "resolve_external_bin"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_templated", "set_icon_with_as_template", "set_menu", "set_native_icon",
        "set_show_menu_on_left_click", "set_show_menu_on_right_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible", "show_menu"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  std::vector<std::string> keys;
  for (const auto& [plugin, commands] : granted) {
    // Joins plug-in and command into the key of the grant table: "app" and "version" give
    // "plugin:app|version".
    for (const std::string& command : commands)
      keys.push_back("plugin:" + plugin + "|" + command);
  }
  return keys;
}

// GoogleTest makes a new fixture object for each test, so both tables are built afresh and no test
// sees what another did to them.
class AccessTablesTest : public ::testing::Test {
 protected:
  // Looks up with at(), so a misspelled name fails the test instead of producing an empty
  // manifest.
  const framework::AccessManifest& manifest(const std::string& name) { return manifests.at(name); }
  framework::ManifestTable manifests = built_in_manifests();
  // Must stay declared after manifests: members are initialised in the order of their declaration,
  // and this one reads the other.
  framework::GrantTable grants = built_in_grants(manifests);
};

TEST_F(AccessTablesTest, ElevenManifestsInByteOrderWithTheirEntryCounts) {
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"core", 0},          {"core:app", 36},     {"core:event", 8},     {"core:image", 10},
      {"core:menu", 44},    {"core:path", 18},    {"core:resources", 2}, {"core:tray", 32},
      {"core:webview", 36}, {"core:window", 158}, {"updater", 8},
  };
  // Copies the table in its own iteration order. Comparing vectors then checks names, counts and
  // order in one go, and an added or missing manifest shows as well.
  std::vector<std::pair<std::string, std::size_t>> actual;
  std::size_t entries = 0;
  for (const auto& [name, m] : manifests) {
    actual.emplace_back(name, m.permissions.size());
    entries += m.permissions.size();
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(entries, 352u);  // 176 commands, two entries each
}

TEST_F(AccessTablesTest, EveryEntryFollowsThePairingRuleAndAllowingEntriesComeFirst) {
  for (const auto& [name, m] : manifests) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(m.scope_schema);
    EXPECT_THAT(m.groups, IsEmpty());
    // Starts again for each manifest. The identifiers are expected in byte order, and "allow-"
    // sorts before "deny-", so once a denying entry has appeared no allowing one may follow.
    bool deny_seen = false;
    for (const auto& [identifier, entry] : m.permissions) {
      SCOPED_TRACE(identifier);
      // The table's key and the identifier stored in the entry must agree, since lookups use the
      // one and readers of the entry see the other.
      EXPECT_EQ(entry.identifier, identifier);
      EXPECT_FALSE(entry.description);
      EXPECT_FALSE(entry.scope_allowed);
      EXPECT_FALSE(entry.scope_denied);
      EXPECT_FALSE(entry.platforms);
      EXPECT_FALSE(entry.version);
      const bool allow = identifier.starts_with("allow-");
      // Anything that is not an allowing entry is handled as a denying one below, so a third
      // prefix has to stop the test here.
      ASSERT_TRUE(allow || identifier.starts_with("deny-"));
      if (allow) {
        EXPECT_FALSE(deny_seen) << "an allowing entry after a denying one";
        // Asserted, not just expected, because the next lines index element 0.
        ASSERT_EQ(entry.allowed_commands.size(), 1u);
        EXPECT_THAT(entry.denied_commands, IsEmpty());
        // Rebuilds the identifier from the command: "set_title" with the prefix "allow-" must give
        // "allow-set-title", underscores turned into hyphens.
        EXPECT_EQ(permission_identifier("allow-", entry.allowed_commands[0]), identifier);
        // Its twin denies the same command.
        const auto& twin =
            m.permissions.at(permission_identifier("deny-", entry.allowed_commands[0]));
        EXPECT_THAT(twin.denied_commands, ElementsAre(entry.allowed_commands[0]));
        EXPECT_THAT(twin.allowed_commands, IsEmpty());
      } else {
        deny_seen = true;
        ASSERT_EQ(entry.denied_commands.size(), 1u);
        EXPECT_THAT(entry.allowed_commands, IsEmpty());
      }
    }
  }
}

TEST_F(AccessTablesTest, SpecificEntriesAndCommandsThatShareTheirBeginnings) {
  const auto& webview = manifest("core:webview").permissions;
  EXPECT_THAT(webview.at("allow-set-webview-background-color").allowed_commands,
              ElementsAre("set_webview_background_color"));
  EXPECT_THAT(webview.at("allow-set-webview-background-color").denied_commands, IsEmpty());
  EXPECT_THAT(webview.at("deny-print").denied_commands, ElementsAre("print"));
  EXPECT_THAT(webview.at("deny-print").allowed_commands, IsEmpty());

  // A command that begins with another's name has an entry of its own, sorted after it.
  const std::vector<std::pair<std::string, std::vector<std::string>>> families = {
      {"core:event", {"emit", "emit_to"}},
      {"core:menu", {"remove", "remove_at"}},
      {"core:path", {"resolve", "resolve_directory", "resolve_external_bin"}},
      {"core:tray",
       {"set_icon", "set_icon_as_template", "set_icon_templated", "set_icon_with_as_template"}},
      {"core:window", {"set_size", "set_size_constraints"}},
      {"core:window", {"set_fullscreen", "set_fullscreen_on_monitor"}},
      {"core:window", {"set_focus", "set_focusable"}},
      {"core:window", {"set_title", "set_title_bar_style"}},
      {"core:menu", {"set_as_window_menu", "set_as_windows_menu_for_nsapp"}},
  };
  for (const auto& [name, commands] : families) {
    SCOPED_TRACE(name + " " + commands[0]);
    // Collects the family's commands in the order the manifest yields them. Equality with the list
    // then proves that each one is there exactly once and that the shorter name comes first, as
    // with "remove" before "remove_at".
    std::vector<std::string> order;
    for (const auto& [identifier, entry] : manifest(name).permissions) {
      // The prefix test has to come first: a denying entry has no allowed commands, and reading
      // its element 0 would be out of range.
      if (identifier.starts_with("allow-") &&
          std::find(commands.begin(), commands.end(), entry.allowed_commands[0]) != commands.end())
        order.push_back(entry.allowed_commands[0]);
    }
    EXPECT_EQ(order, commands);
  }

  // Entries exist only for a plug-in's own commands; the same identifier elsewhere is another
  // entry.
  EXPECT_EQ(manifest("core:menu").permissions.count("allow-set-title"), 0u);
  EXPECT_EQ(manifest("core:menu").permissions.count("deny-set-title"), 0u);
  // The tray plug-in has a set_title command of its own, so the identifier missing from the menu's
  // manifest is found here.
  EXPECT_EQ(manifest("core:tray").permissions.count("deny-set-title"), 1u);
  for (const char* name : {"core:image", "core:menu", "core:tray"})
    EXPECT_EQ(manifest(name).permissions.count("allow-new"), 1u) << name;
  for (const char* name : {"core:menu", "core:tray", "core:window"})
    EXPECT_EQ(manifest(name).permissions.count("allow-set-icon"), 1u) << name;
  for (const char* id :
       {"allow-exit", "deny-exit", "allow-app-hide", "deny-app-hide", "allow-set-app-theme",
        "deny-set-app-theme", "allow-framework-version", "deny-framework-version"})
    EXPECT_EQ(manifest("core:app").permissions.count(id), 1u) << id;
  // "core:resources" is the smallest manifest with commands.
  EXPECT_THAT(keys_of(manifest("core:resources").permissions),
              ElementsAre("allow-close", "deny-close"));
  EXPECT_THAT(
      keys_of(manifest("updater").permissions),
      ElementsAre("allow-check", "allow-download", "allow-download-and-install", "allow-install",
                  "deny-check", "deny-download", "deny-download-and-install", "deny-install"));
}

TEST_F(AccessTablesTest, DefaultSetsKeepTheirOwnOrder) {
  for (const auto& [name, m] : manifests) {
    SCOPED_TRACE(name);
    // Asserted because the lines below dereference the default set.
    ASSERT_TRUE(m.default_set);
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    // The members of "core" name whole sets, such as "core:path:default", and not entries, so the
    // prefix and lookup checks are skipped for it. Its exact list is compared further down.
    for (const std::string& member : m.default_set->members) {
      if (name == "core")
        continue;
      // Every member is an allowing entry of the plug-in's own commands.
      EXPECT_TRUE(member.starts_with("allow-")) << member;
      EXPECT_EQ(m.permissions.count(member), 1u) << member;
    }
  }
  EXPECT_THAT(manifest("core").default_set->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  // ElementsAre also compares positions: "allow-version" stands first although it would sort last,
  // so a sorted default set would fail here.
  EXPECT_THAT(manifest("core:app").default_set->members,
              ElementsAre("allow-version", "allow-name", "allow-framework-version",
                          "allow-identifier", "allow-bundle-type", "allow-register-listener",
                          "allow-remove-listener", "allow-supports-multiple-windows"));
  EXPECT_EQ(manifest("core:path").default_set->members.front(), "allow-resolve-directory");
  EXPECT_THAT(manifest("core:webview").default_set->members,
              ElementsAre("allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                          "allow-internal-toggle-devtools"));
  const auto& window = manifest("core:window").default_set->members;
  // Equal to the number of window commands in expected_grant_keys, out of the 79 commands behind
  // the manifest's 158 entries.
  EXPECT_EQ(window.size(), 28u);
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  // The order differs from that of the permissions, where "allow-download-and-install" sorts
  // before "allow-install".
  EXPECT_THAT(
      manifest("updater").default_set->members,
      ElementsAre("allow-check", "allow-download", "allow-install", "allow-download-and-install"));
  // The total is made of the 9 set names in "core", the 97 entries of the core plug-ins' sets and
  // the 4 of the updater: 9 + 97 + 4 = 110.
  std::size_t members = 0;
  for (const auto& [name, m] : manifests)
    members += m.default_set->members.size();
  EXPECT_EQ(members, 110u);  // 74 + 36
  // No default set names a "set_" command of the window or web-view plug-in.
  for (const char* name : {"core:webview", "core:window", "updater"}) {
    // The menu and tray plug-ins are left out because their default sets do include such commands,
    // for example set_text and set_icon.
    for (const std::string& member : manifest(name).default_set->members)
      EXPECT_FALSE(member.starts_with("allow-set-")) << name << " " << member;
  }
}

TEST_F(AccessTablesTest, NinetySevenGrantsInByteOrderAllAlike) {
  std::vector<std::string> expected = expected_grant_keys();
  ASSERT_EQ(expected.size(), 97u);
  // Sorting whole keys by bytes gives the order expected of the table, so the literal list above
  // need not be kept sorted by hand.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys_of(grants.allowed), expected);
  // The framework-version command sorts among the app plug-in's commands by its name.
  auto at = [&](const std::string& key) {
    // Gives the key's index in the sorted list. A key that is absent would give 97, one past the
    // last index. Here bundle_type is at 0, framework_version at 1 and identifier at 2.
    return std::find(expected.begin(), expected.end(), key) - expected.begin();
  };
  EXPECT_EQ(at("plugin:app|framework_version"), at("plugin:app|bundle_type") + 1);
  EXPECT_EQ(at("plugin:app|identifier"), at("plugin:app|framework_version") + 1);

  for (const auto& [key, list] : grants.allowed) {
    SCOPED_TRACE(key);
    // Manifest names carry the "core:" prefix, grant keys do not: "core:app" appears as
    // "plugin:app|...".
    EXPECT_EQ(key.find("core:"), std::string::npos);
    ASSERT_EQ(list.size(), 1u);
    const framework::GrantedCommand& grant = list[0];
    EXPECT_FALSE(grant.context.remote);
    EXPECT_FALSE(grant.context.url_pattern);
    ASSERT_EQ(grant.window_patterns.size(), 1u);
    // The pattern is the plain label "main" with no wildcard, so the grants name that one window
    // and no family of labels.
    EXPECT_EQ(grant.window_patterns[0].text(), "main");
    EXPECT_FALSE(grant.window_patterns[0].has_wildcard());
    EXPECT_THAT(grant.webview_patterns, IsEmpty());
    EXPECT_FALSE(grant.scope_key);
  }
  EXPECT_THAT(grants.denied, IsEmpty());
  EXPECT_THAT(grants.command_scopes, IsEmpty());
  EXPECT_THAT(grants.global_scopes, IsEmpty());
  EXPECT_FALSE(grants.has_app_manifest);
}

TEST_F(AccessTablesTest, TheGrantsAreExactlyTheCoreDefaultSetsCommands) {
  // Each granted key's command is allowed by its manifest's default set; nothing outside those
  // sets, and nothing of the updater, is granted.
  std::set<std::string> from_sets;
  for (const auto& [name, m] : manifests) {
    // The colon matters: it leaves out "core" as well as "updater". The members of "core" are set
    // names, which at() below would not find among its entries.
    if (!name.starts_with("core:"))
      continue;
    for (const std::string& member : m.default_set->members) {
      // Goes from a member to its entry and on to the commands. In "core:app", "allow-version"
      // allows "version"; dropping the five characters "core:" leaves "app", and the key is
      // "plugin:app|version".
      for (const std::string& command : m.permissions.at(member).allowed_commands)
        from_sets.insert("plugin:" + name.substr(5) + "|" + command);
    }
  }
  // A std::set iterates in sorted order, so its contents can be compared directly with the table's
  // keys. A surplus key on either side fails.
  EXPECT_EQ(std::vector<std::string>(from_sets.begin(), from_sets.end()), keys_of(grants.allowed));
  for (const char* key :
       {"plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
        "plugin:updater|download_and_install", "plugin:window|set_title", "plugin:window|close",
        "plugin:window|create", "plugin:window|toggle_maximize", "plugin:app|exit",
        "plugin:webview|create_webview", "plugin:app|app_hide"}) {
    // Several of these commands do have entries in a manifest, such as "allow-exit" in "core:app".
    // An entry alone grants nothing; a default set has to name it.
    EXPECT_EQ(grants.allowed.count(key), 0u) << key;
  }
  // These two are counterparts of refused keys above: set_title is granted for the tray but not
  // for a window, and internal_toggle_maximize is granted while toggle_maximize is not.
  EXPECT_EQ(grants.allowed.count("plugin:tray|set_title"), 1u);
  EXPECT_EQ(grants.allowed.count("plugin:window|internal_toggle_maximize"), 1u);
}

}  // namespace
}  // namespace vantorelle::config
