// A measurement with the camera on real serial traffic: the weight comes at once, and the
// measurement waits for the photos before it hands them over.

#include "support/ptypair.h"

#include "common/inifile.h"
#include "scale/camera.h"
#include "scale/measure.h"
#include "scale/tserial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zorb;

TEST(CameraMeasure, MeasurementWaitsForThePhotosAndRefusesNothingAfterwards)
{
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QTemporaryDir work;
    const QString camera = work.filePath(QStringLiteral("cam"));
    const QString archive = work.filePath(QStringLiteral("kepek"));
    QDir().mkpath(camera);
    QDir().mkpath(archive);
    Tserial link(LinkTimings{1000, 20, 100});
    link.setLogDirectory(work.path());
    IniFile ini;
    ini.setText(
        QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=0\ncom=%1\nimg1=1\nimg1.jel=RTS\nimg1.src=%2\n"
                       "img1.tar=%3\nimg1.kepszam=2\nimg1.vartido=3000\nimg1.ciklus=50\n")
            .arg(pair.a(), camera, archive));
    link.ReadConfig(ini);
    ASSERT_TRUE(link.OpenLink());
    serialpty::FarEnd indicator(pair.b());
    ASSERT_TRUE(indicator.isOpen());
    TCamera cam(link);
    QStringList messages;
    cam.setMessageHandler([&](const QString& t) { messages << t; });
    Measurement m(link);
    m.setCamera(&cam);

    // The stable frame comes at once; the camera writes its two pictures later.
    QTimer::singleShot(0, [&] { indicator.write("AX/B=900S\r\n"); });
    QTimer::singleShot(300, [&] {
        QFile a(camera + QStringLiteral("/a.jpg")), b(camera + QStringLiteral("/b.jpg"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m.Measure(QStringLiteral("x"), true), 900);
    EXPECT_GE(t.elapsed(), 250); // it waited for the pictures
    EXPECT_EQ(m.photoList(), QDir::toNativeSeparators(QStringLiteral("/a.jpg,/b.jpg")));
    EXPECT_FALSE(cam.Collecting()); // the next measurement is not refused
    EXPECT_TRUE(messages.isEmpty());
    link.CloseLink();
}
