#include "app/player.h"
#include "fakeservices.h"
#include "playback/gstmcidevice.h"
#include "playback/playbackpipeline.h"
#include "details/tagfiledetails.h"

#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// The real player's start-up and shutdown do no slow work: the sound engine
// is not started until a file is opened.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void startAndCloseWithoutTheEngine()
    {
        Form1Services services;
        services.device = std::make_unique<GstMciDevice>();
        services.details = std::make_unique<TagFileDetails>();
        services.dialogs = std::make_unique<FakeDialogs>();
        auto prompts = std::make_unique<FakePrompts>();
        FakePrompts *shown = prompts.get();
        services.prompts = std::move(prompts);
        services.opener = std::make_unique<FakeOpener>();

        Player player(std::move(services));
        player.form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&player.form()));
        QVERIFY(!PlaybackPipeline::engineStarted());

        player.form().close(); // sends stop and close to a device with nothing open
        QVERIFY(!PlaybackPipeline::engineStarted());
        QVERIFY(shown->shown.isEmpty());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
