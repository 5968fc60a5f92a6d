// The restart for an install: the application is asked to end and to start the updater with the
// numbers of the requests that wait for it, and the next start logs in by itself.

#include "tests/online/features/OnlineFeaturesHarness.h"

#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"

namespace UpdaterRestartTestLocal
{
using OnlineTest::OnlineFeaturesTest;

TEST_F(OnlineFeaturesTest, TheInstallRestartNamesTheRequestsAndKeepsTheNextLogin)
{
    OnlineFeatures& features = Make();
    features.RestartWithUpdater({17, 23});
    EXPECT_FALSE(options.flags[u"EnableOneTimeOnlineAutoLogin"]) << "no application: nothing";

    YDWinApp* app = YDWinApp::Create(nullptr);
    ASSERT_NE(app, nullptr);
    features.RestartWithUpdater({17, 23});
    EXPECT_EQ(std::string(app->GetUpdaterArguments().ToNarrow().c_str()), "-auto -restartgame -rqst 17 23");
    EXPECT_TRUE(app->IsUpdaterRequested());
    EXPECT_TRUE(app->IsRestartRequested());
    EXPECT_TRUE(options.flags[u"EnableOneTimeOnlineAutoLogin"]);
    features.RestartWithUpdater({});
    EXPECT_EQ(std::string(app->GetUpdaterArguments().ToNarrow().c_str()), "-auto -restartgame -rqst");
    online.reset();
    YDWinApp::Destroy();
    // The application's end took the core services with it; the fixture's log ends on its own.
    YDBase::CoreServices::Create();
}
}
