#include "platform/Desktop.h"

#include "TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

// Only the refusals: opening a real file would start a program on the test machine.
TEST(Desktop, RefusesWhatIsNotAFile) {
    testing::TempDir dir;
    EXPECT_FALSE(OpenWithDesktop(dir / "Vexamo.chm"));
    EXPECT_FALSE(OpenWithDesktop(dir.Path()));
}

// A PATH holding only the scripts given, so the test decides what the desktop answers.
class FakeDesktopTools {
  public:
    explicit FakeDesktopTools(std::initializer_list<std::pair<const char*, std::string>> scripts) {
        for (const auto& [name, body] : scripts) {
            const auto path = dir / name;
            testing::WriteBytes(path, "#!/bin/sh\n" + body + "\n");
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        qputenv("PATH", QByteArray(dir.Path().c_str()));
    }
    ~FakeDesktopTools() { qputenv("PATH", oldPath_); }
    const testing::TempDir& Folder() const { return dir; }

  private:
    QByteArray oldPath_ = qgetenv("PATH");
    testing::TempDir dir;
};

TEST(Desktop, AFileNoApplicationIsRegisteredForIsNotOpened) {
    testing::TempDir data;
    testing::WriteBytes(data / "Vexamo.chm", "ITSF");
    struct Case {
        const char* what;
        bool withQuery;
        const char* answer; // what xdg-mime prints
    } cases[] = {{"no xdg-mime", false, ""},
                 {"xdg-mime names nothing", true, ""},
                 {"xdg-mime fails", true, "exit 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The opener leaves a mark when it is started.
        FakeDesktopTools tools =
            c.withQuery
                ? FakeDesktopTools({{"xdg-mime", c.answer}, {"xdg-open", "touch \"$0.started\""}})
                : FakeDesktopTools({{"xdg-open", "touch \"$0.started\""}});
        EXPECT_FALSE(DesktopHasHandler(data / "Vexamo.chm"));
        EXPECT_FALSE(OpenWithDesktop(data / "Vexamo.chm"));
        EXPECT_FALSE(std::filesystem::exists(tools.Folder() / "xdg-open.started"));
    }
}

TEST(Desktop, AnApplicationNamedForTheTypeCounts) {
    testing::TempDir data;
    testing::WriteBytes(data / "Vexamo.chm", "ITSF");
    FakeDesktopTools tools(
        {{"xdg-mime", "[ \"$1 $2\" = \"query default\" ] && echo visor.desktop"}});
    EXPECT_TRUE(DesktopHasHandler(data / "Vexamo.chm"));
}

} // namespace
} // namespace vexamo
