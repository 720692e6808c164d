/*
 * Tests CodeRecognizer, which decodes frames on a worker thread and reports back on the thread
 * that owns it. While one frame decodes, at most one newer frame waits, and any older waiting
 * frame is dropped. Format and decoding settings apply to the next frame. Frames may be submitted
 * from any thread, and destroying the recognizer mid-decode delivers nothing. WorkerHold blocks
 * the worker with two semaphores so that a backlog builds up the same way on every run. Each test
 * calls waitForIdle before it checks signals or stats.
 */
#include "CodeRecognizer.h"
#include "SyntheticFrames.h"

#include <QSemaphore>
#include <QtTest>

using namespace platform;
using testsupport::SyntheticFrames;

class tst_CodeRecognizer : public QObject
{
    Q_OBJECT

private:
    // Holds the recognizer's worker until released, so frames pile up
    // exactly as behind a slow decode.
    class WorkerHold
    {
    public:
        // Posts a blocking call to the worker's event loop and returns only once the worker is
        // inside it. From then until destruction, every submitted frame has to wait or be dropped.
        explicit WorkerHold(CodeRecognizer &recognizer)
        {
            // Shared with the held call, which may still be returning from
            // its wait when this object is gone.
            auto *context = new QObject;
            // The queued call runs on the thread of its context object, so the context has to live
            // on the worker thread.
            context->moveToThread(recognizer.workerThread());
            QMetaObject::invokeMethod(
                context,
                [state = m_state, context] {
                    state->held.release();
                    state->release.acquire();
                    // The context has no parent, so it is deleted here, on its own thread, once
                    // the held call has returned.
                    context->deleteLater();
                },
                Qt::QueuedConnection);
            // Without this wait, the first submits could be decoded before the worker is blocked,
            // and the stats checked below would change from run to run.
            m_state->held.acquire();
        }
        // Lets the worker go, so the one frame still waiting gets decoded next.
        ~WorkerHold() { m_state->release.release(); }

    private:
        struct State
        {
            QSemaphore held;
            QSemaphore release;
        };
        // Shared by the holder and the queued call, so the semaphores outlive whichever of the two
        // finishes last.
        std::shared_ptr<State> m_state = std::make_shared<State>();
    };

private slots:
    void recognizesOnItsOwnThreadAndReportsOnTheOwners()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        QList<QThread *> threads;
        QList<double> brightness;
        connect(&recognizer, &CodeRecognizer::recognized, this, [&](const QString &text) {
            texts << text;
            threads << QThread::currentThread();
        });
        connect(&recognizer, &CodeRecognizer::brightnessMeasured, this,
                [&](double value) { brightness << value; });

        recognizer.submit(SyntheticFrames::code(QStringLiteral("KM-1"), CodeFormat::QRCode));
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(texts, QStringList{QStringLiteral("KM-1")});
        // The signal crosses from the worker thread into a slot whose context is this test object,
        // so it is delivered on the test's thread.
        QCOMPARE(threads.constFirst(), QThread::currentThread());
        QCOMPARE(brightness.size(), 1);
        // A frame holding a printed code is not black, so its measured brightness is above zero.
        QVERIFY(brightness.constFirst() > 0);
    }

    // Frames arriving while one is decoded replace the waiting one: only the
    // newest is decoded, and never more than one waits.
    void latestFrameWins()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        {
            WorkerHold hold(recognizer);
            for (int i = 1; i <= 5; ++i)
                recognizer.submit(SyntheticFrames::code(QStringLiteral("KM-%1").arg(i),
                                                        CodeFormat::QRCode, {320, 240}));
            const CodeRecognizer::Stats held = recognizer.stats();
            QCOMPARE(held.submitted, 5);
            // Each of frames 1 to 4 is replaced by the next one while the worker is held, giving 4
            // dropped and only KM-5 waiting.
            QCOMPARE(held.dropped, 4);
            QCOMPARE(held.decoded, 0);
        }
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(texts, QStringList{QStringLiteral("KM-5")});
        const CodeRecognizer::Stats stats = recognizer.stats();
        QCOMPARE(stats.decoded, 1);
        QCOMPARE(stats.dropped, 4);
        // The backlog never exceeded the single waiting frame.
        QCOMPARE(stats.largestBacklog, 1);
    }

    // A stream of frames faster than decoding: every frame is either decoded
    // or dropped, none is left behind, the newest is always decoded.
    void streamNeverQueues()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        const QVideoFrame blank = SyntheticFrames::blank(128);
        for (int i = 0; i < 40; ++i)
            recognizer.submit(blank);
        recognizer.submit(SyntheticFrames::code(QStringLiteral("LAST"), CodeFormat::Code128));
        QVERIFY(recognizer.waitForIdle());
        const CodeRecognizer::Stats stats = recognizer.stats();
        QCOMPARE(stats.submitted, 41);
        // Which blanks get dropped depends on timing, so only the sum is fixed: 40 blanks plus 1
        // code make 41.
        QCOMPARE(stats.decoded + stats.dropped, 41);
        QCOMPARE(stats.largestBacklog, 1);
        // Blanks hold no code, so only the last frame can produce text.
        QCOMPARE(texts, QStringList{QStringLiteral("LAST")});
    }

    // Frames each taken up before the next one comes make no backlog. Every
    // frame read while decoding tells its code, or that it held none.
    void framesTakenInTimeLeaveNoBacklog()
    {
        CodeRecognizer recognizer;
        QStringList reports;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { reports << text; });
        connect(&recognizer, &CodeRecognizer::noCodeFound, this,
                [&] { reports << QStringLiteral("(none)"); });
        const QVideoFrame blank = SyntheticFrames::blank(128, {320, 240});
        for (const QVideoFrame &frame :
             {blank, SyntheticFrames::code(QStringLiteral("KM-2"), CodeFormat::QRCode, {320, 240}),
              blank}) {
            recognizer.submit(frame);
            // Waiting after each submit means no frame arrives while another decodes, which is why
            // the backlog stays at 0.
            QVERIFY(recognizer.waitForIdle());
        }
        // With decoding off, the frame still counts as decoded, 3 + 1 = 4, but it adds nothing to
        // the reports.
        recognizer.setDecoding(false);
        recognizer.submit(blank);
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(reports, (QStringList{QStringLiteral("(none)"), QStringLiteral("KM-2"),
                                       QStringLiteral("(none)")}));
        const CodeRecognizer::Stats stats = recognizer.stats();
        QCOMPARE(stats.submitted, 4);
        QCOMPARE(stats.decoded, 4);
        QCOMPARE(stats.dropped, 0);
        QCOMPARE(stats.largestBacklog, 0);
    }

    void formatsAndDecodingApplyToTheNextFrame()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        int measured = 0;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        connect(&recognizer, &CodeRecognizer::brightnessMeasured, this, [&] { ++measured; });
        const QVideoFrame qr = SyntheticFrames::code(QStringLiteral("QR-1"), CodeFormat::QRCode);

        recognizer.setFormats({CodeFormat::EAN13, CodeFormat::Code128});
        recognizer.submit(qr);
        QVERIFY(recognizer.waitForIdle());
        // QR is not among the formats set, so the QR frame yields nothing.
        QVERIFY(texts.isEmpty());

        recognizer.setFormats({});
        // An empty format set falls back to the defaults.
        QCOMPARE(recognizer.formats(), defaultCodeFormats());
        recognizer.setDecoding(false);
        recognizer.submit(qr);
        QVERIFY(recognizer.waitForIdle());
        QVERIFY(texts.isEmpty());
        // Brightness is measured for both frames, including the one passed while decoding was off.
        QCOMPARE(measured, 2);

        recognizer.setDecoding(true);
        recognizer.submit(qr);
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(texts, QStringList{QStringLiteral("QR-1")});
    }

    // Submitting from another thread (a media backend's) is the normal case.
    void submitsFromAnyThread()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        QThread *feeder = QThread::create([&] {
            recognizer.submit(
                SyntheticFrames::code(QStringLiteral("FED"), CodeFormat::QRCode, {320, 240}));
        });
        feeder->start();
        // Bounded wait, so a hung submit fails the test instead of blocking it.
        QVERIFY(feeder->wait(5000));
        delete feeder;
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(texts, QStringList{QStringLiteral("FED")});
    }

    void destroyedWhileDecoding()
    {
        int recognized = 0;
        {
            CodeRecognizer recognizer;
            connect(&recognizer, &CodeRecognizer::recognized, this, [&] { ++recognized; });
            recognizer.submit(SyntheticFrames::code(QStringLiteral("GONE"), CodeFormat::QRCode));
        }
        // Runs any signal still posted to this thread; the count staying at 0 shows none reached
        // the slot after destruction.
        QCoreApplication::processEvents();
        QCOMPARE(recognized, 0);
    }
};

QTEST_MAIN(tst_CodeRecognizer)
#include "tst_code_recognizer.moc"
