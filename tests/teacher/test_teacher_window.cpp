// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/Announcement.h"
#include "classroom/ClassSettings.h"
#include "teacher/ClassMap.h"
#include "teacher/ClassPicture.h"
#include "teacher/TeacherWindow.h"

#include "ClassDatagrams.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using namespace www;
using Outcome = Announcement::Outcome;

namespace {

const QByteArray kClassIni = "[common]\r\n"
                             "www-port=5080\r\n"
                             "Klassenansicht=1\r\n"
                             "\r\n"
                             "[10.0.0.7]\r\n"
                             "Domain=zoo.de\r\n"
                             "Platz=Reihe 1\r\n"
                             "\r\n"
                             "[10.0.0.8]\r\n"
                             "Domain=tier.de\r\n"
                             "Platz=Reihe 2\r\n"
                             "\r\n"
                             "[10.0.0.9]\r\n"
                             "Domain=schule.de\r\n"
                             "Platz=Reihe 3\r\n";

// A configuration directory with a www.ini, and the window on it with a clock the test
// moves and its own preferences file.
struct TeacherFixture
{
    wwwtest::TemporaryDir temp;
    QByteArray configDir;
    qint64 nowMs = 1000000;
    QDateTime now {QDate(2026, 12, 14), QTime(9, 30)};
    std::unique_ptr<TeacherWindow> window;

    explicit TeacherFixture(const QByteArray &ini = kClassIni)
    {
        configDir = QFile::encodeName(temp.path()) + "/konfig/";
        QDir().mkpath(QFile::decodeName(configDir));
        if (!ini.isNull())
            writeIni(ini);
    }
    ~TeacherFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString iniFile() const { return QFile::decodeName(configDir + "www.ini"); }
    void writeIni(const QByteArray &text) { QVERIFY(wwwtest::writeFile(iniFile(), text)); }
    QString preferencesFile() const { return temp.filePath(QStringLiteral("class.conf")); }

    TeacherWindow::Options options()
    {
        TeacherWindow::Options o;
        o.configDir = configDir;
        o.port = 0; // any free port
        o.preferencesFile = preferencesFile();
        o.clock = ClassClock {[this] { return nowMs; }, [this] { return now; }};
        return o;
    }

    void start(bool show = true)
    {
        window = std::make_unique<TeacherWindow>(options());
        // The window opens at a size for its screen; the tests draw at one size whatever
        // screen the platform gives.
        if (!window->projectorMode())
            window->resize(1024, 700);
        if (show) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
    }

    bool hear(const QByteArray &datagram, const char *source = "127.0.0.1", quint16 port = 40000)
    {
        return window->view().receiveDatagram(datagram, QHostAddress(QString::fromLatin1(source)),
                                              port);
    }

    ClassMap *map() const { return window->classMap(); }
    template <typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    // The texts of the tile of an address as drawn: name, address, seat, counts, band.
    QStringList tileTexts(const QByteArray &address) const
    {
        const MachineTile *tile = window->view().machine(address);
        if (!tile)
            return {};
        QStringList texts;
        for (const ClassMap::PlacedText &t :
             map()->tileTexts(int(tile - window->view().machines().constData())))
            texts << t.text;
        return texts;
    }
    QRectF tileRect(const QByteArray &address) const
    {
        const MachineTile *tile = window->view().machine(address);
        return tile ? map()->currentLayout().grid.tiles.value(
                   tile - window->view().machines().constData())
                    : QRectF();
    }
    // The colour the map shows at a point.
    QColor pixel(const QPointF &at) const
    {
        return map()->grab().toImage().pixelColor(at.toPoint());
    }
    // Inside a tile, right of its texts and clear of its border: its fill.
    QColor tileFill(const QByteArray &address) const
    {
        const QRectF r = tileRect(address);
        return pixel(QPointF(r.right() - r.width() * 0.04, r.top() + r.height() * 0.45));
    }
};

// Answers the next modal box or question dialog by clicking the button with the given
// object name (an empty name: the default button), and hands back its title and text.
// before, when given, acts on a question dialog first (ticks in its list).
std::shared_ptr<QString> answerNextBox(const QString &button,
                                       std::function<void(QDialog *)> before = {})
{
    auto text = std::make_shared<QString>();
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, button, text, before] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            *text = box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton *target =
                button.isEmpty() ? box->defaultButton() : box->findChild<QAbstractButton *>(button);
            if (!target)
                target = box->buttons().value(0);
            target->click();
            return;
        }
        if (before)
            before(dialog);
        const auto *question = dialog->findChild<QLabel *>(QStringLiteral("questionText"));
        *text =
            dialog->windowTitle() + QLatin1Char('|') + (question ? question->text() : QString());
        QPushButton *target = nullptr;
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            if (button.isEmpty() ? candidate->isDefault() : candidate->objectName() == button)
                target = candidate;
        }
        if (target)
            target->click();
        else
            dialog->reject();
    });
    poll->start();
    return text;
}

// Unticks everything "Neue Stunde" would keep.
void keepNothing(QDialog *dialog)
{
    auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("keepList"));
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        for (int column = 0; column < list->columnCount(); ++column) {
            if (list->topLevelItem(i)->data(column, Qt::CheckStateRole).isValid())
                list->topLevelItem(i)->setCheckState(column, Qt::Unchecked);
        }
    }
}

// A tile's counts, in words or, on a small tile, in their short form.
bool countsAre(const QString &text, int answered, int notFound)
{
    return text == QStringLiteral(u"%1 beantwortet · %2 nicht gefunden").arg(answered).arg(notFound)
           || text == QStringLiteral(u"%1 beantw. · %2 nicht gef.").arg(answered).arg(notFound);
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return c.name();
}

} // namespace

class TestTeacherWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false); }

    // Every machine of www.ini is a tile with address, server name and seat; a machine
    // heard but not in the file gets one too, after them.
    void tiles_theMachinesOfWwwIniAndOneHeard()
    {
        TeacherFixture f;
        f.start();
        QCOMPARE(f.window->windowTitle(), QStringLiteral("WWW-Klasse"));
        QCOMPARE(f.map()->currentLayout().grid.tiles.size(), 3);
        QCOMPARE(f.tileTexts("10.0.0.7"),
                 (QStringList {QStringLiteral("zoo.de"), QStringLiteral("10.0.0.7"),
                               QStringLiteral("Reihe 1"), QString(), QStringLiteral("offline")}));
        QCOMPARE(f.tileTexts("10.0.0.9").value(0), QStringLiteral("schule.de"));

        QVERIFY(f.hear(PresenceDatagram("10.0.0.99", "fremd.de", "Gast", 5)));
        QCOMPARE(f.map()->currentLayout().grid.tiles.size(), 4);
        QCOMPARE(f.window->view().machines().back().address, QByteArray("10.0.0.99"));
        const QStringList heard = f.tileTexts("10.0.0.99");
        QCOMPARE(heard.mid(0, 3),
                 (QStringList {QStringLiteral("fremd.de"), QStringLiteral("10.0.0.99"),
                               QStringLiteral("Gast")}));
        QVERIFY2(countsAre(heard.value(3), 5, 0), qPrintable(heard.value(3)));
        QCOMPARE(heard.value(4), QStringLiteral("Name fehlt in www.ini"));
        QVERIFY(f.map()
                    ->toolTipAt(f.tileRect("10.0.0.99").center())
                    .contains(QStringLiteral("nicht in www.ini")));
        QVERIFY(f.child<QLabel>("statusText")
                    ->text()
                    .startsWith(QStringLiteral("1 von 4 Servern online")));
    }

    // Online while heard within 6 s, by the view's clock; the tile's fill says so.
    void onlineAndOffline_followTheClock()
    {
        TeacherFixture f;
        f.start();
        const QColor onlineFill = LookOfTile([] {
                                      MachineTile t;
                                      t.listed = t.online = true;
                                      return t;
                                  }())
                                      .fill;
        const QColor offlineFill = LookOfTile([] {
                                       MachineTile t;
                                       t.listed = true;
                                       return t;
                                   }())
                                       .fill;
        QCOMPARE(f.tileFill("10.0.0.7"), offlineFill);

        QVERIFY(f.hear(PresenceDatagram("10.0.0.7", "zoo.de")));
        QCOMPARE(f.tileFill("10.0.0.7"), onlineFill);
        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("online"));
        QCOMPARE(f.tileFill("10.0.0.8"), offlineFill);

        f.nowMs += ClassView::OnlineMs;
        f.window->view().updateOnline();
        QCOMPARE(f.tileFill("10.0.0.7"), onlineFill);
        f.nowMs += 1;
        f.window->view().updateOnline();
        QCOMPARE(f.tileFill("10.0.0.7"), offlineFill);
        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("offline"));
    }

    // A server name on more than one tile marks each of them, online or not, with the
    // others named in the tooltip; the mark goes when the name is given up.
    void duplicateName_marksEveryTileConcerned()
    {
        TeacherFixture f(QByteArray(kClassIni).replace("Domain=tier.de", "Domain= Zoo.DE"));
        f.start();
        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("Name doppelt"));
        QCOMPARE(f.tileTexts("10.0.0.8").value(4), QStringLiteral("Name doppelt"));
        QCOMPARE(f.tileTexts("10.0.0.9").value(4), QStringLiteral("offline"));
        const QString tip = f.map()->toolTipAt(f.tileRect("10.0.0.8").center());
        QVERIFY2(tip.contains(QStringLiteral("hat auch 10.0.0.7.")), qPrintable(tip));
        QVERIFY(
            f.map()->toolTipAt(f.tileRect("10.0.0.9").center()).indexOf(QStringLiteral("doppelt"))
            < 0);
        // The band is drawn in the mark's colour.
        MachineTile twice;
        twice.listed = twice.duplicateName = true;
        const QRectF band = LayOutTile(f.tileRect("10.0.0.8")).band;
        QCOMPARE(f.pixel(QPointF(band.left() + band.width() * 0.05, band.center().y())),
                 LookOfTile(twice).band);

        // The running server answers by another name now, one that www.ini does not give.
        QVERIFY(f.hear(PresenceDatagram("10.0.0.8", "tiere.de")));
        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("offline"));
        QCOMPARE(f.tileTexts("10.0.0.8").value(4), QStringLiteral("Name fehlt in www.ini"));
    }

    // In the list of requests, a server whose name another machine has too is named with
    // its address; one with a name of its own by the name alone.
    void duplicateName_listNamesTheServerWithItsAddress()
    {
        TeacherFixture f(QByteArray(kClassIni).replace("Domain=tier.de", "Domain= Zoo.DE"));
        f.start();
        QVERIFY(f.hear(RequestDatagram("10.0.0.8", "10.0.0.9", "zoo.de")));
        QVERIFY(f.hear(RequestDatagram("10.0.0.9", "10.0.0.7", "schule.de")));
        auto *list = f.child<QTreeWidget>("requestList");
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("Zoo.DE (10.0.0.8)"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("schule.de"));
    }

    // A datagram from one address that claims another is marked as a conflict on both.
    void conflict_marksTheSenderAndTheClaimed()
    {
        TeacherFixture f;
        f.start();
        QVERIFY(!f.hear(PresenceDatagram("10.0.0.7", "falsch.de"), "10.0.0.66"));
        QCOMPARE(f.tileTexts("10.0.0.66").value(4), QStringLiteral("Konflikt"));
        QCOMPARE(f.tileTexts("10.0.0.7").value(0), QStringLiteral("zoo.de"));
        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("Konflikt"));
        QVERIFY(f.map()
                    ->toolTipAt(f.tileRect("10.0.0.7").center())
                    .contains(QStringLiteral("10.0.0.66 gibt sich als dieser Rechner aus")));
    }

    // A request event over loopback becomes an arrow from the client's tile to the
    // server's in the outcome's colour, a row on top of the list and a count on the tile;
    // the arrow fades and is gone after a few seconds. A client that is no machine of the
    // class gets a tile with its address.
    void requestEvent_arrowAndRow_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("client");
        QTest::newRow("page, from a machine of the class")
            << int(Outcome::Page) << QByteArray("10.0.0.9");
        QTest::newRow("not found, from a stranger")
            << int(Outcome::NotFound) << QByteArray("192.168.7.7");
        QTest::newRow("error") << int(Outcome::Error) << QByteArray("10.0.0.9");
    }
    void requestEvent_arrowAndRow()
    {
        QFETCH(int, outcome);
        QFETCH(QByteArray, client);
        TeacherFixture f;
        f.start();
        QVERIFY(f.window->listener().isListening());
        const quint16 port = f.window->listener().port();
        const QByteArray target =
            outcome == int(Outcome::Error) ? QByteArray() : "zoo.de/tiere.txt";

        QUdpSocket sender;
        const QHostAddress loopback(QHostAddress::LocalHost);
        sender.writeDatagram(PresenceDatagram("10.0.0.7", "zoo.de", "Reihe 1", 17), loopback, port);
        sender.writeDatagram(RequestDatagram("10.0.0.7", client, target, Outcome(outcome)),
                             loopback, port);
        auto *list = f.child<QTreeWidget>("requestList");
        QTRY_COMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem *row = list->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("09:30:00"));
        QCOMPARE(row->text(1), QString::fromLatin1(client));
        QCOMPARE(row->toolTip(1), client == "10.0.0.9" ? QStringLiteral("10.0.0.9 (schule.de)")
                                                       : QString::fromLatin1(client));
        QCOMPARE(row->text(2), QStringLiteral("zoo.de"));
        QCOMPARE(row->toolTip(2), QStringLiteral("10.0.0.7 (zoo.de)"));
        QCOMPARE(row->text(3), QString::fromLatin1(target));
        QCOMPARE(row->text(4), OutcomeLabel(Outcome(outcome)));
        QCOMPARE(row->foreground(4).color(), OutcomeColour(Outcome(outcome)));

        QCOMPARE(f.map()->arrows().size(), 1);
        QCOMPARE(f.tileTexts(client).value(0),
                 QString::fromLatin1(client == "10.0.0.9" ? "schule.de" : client));
        if (client != "10.0.0.9")
            QCOMPARE(f.tileTexts(client).value(4), QStringLiteral("nur Client"));
        QVERIFY(countsAre(f.tileTexts("10.0.0.7").value(3), 17, 0));

        // The arrow's label sits in the middle of the curve, framed in the outcome's
        // colour; a point on the line a quarter of the way is in that colour too.
        const ArrowShape arrow =
            ShapeArrow(f.tileRect(client), f.tileRect("10.0.0.7"),
                       std::max<qreal>(8, f.tileRect("10.0.0.7").height() * 0.16));
        const QPointF tipBase = (arrow.head[1] + arrow.head[2]) / 2; // where the line ends
        const QPointF quarter = arrow.start * 0.5625 + arrow.control * 0.375 + tipBase * 0.0625;
        const QImage picture = f.map()->grab().toImage();
        bool found = false;
        for (int dx = -2; dx <= 2 && !found; ++dx)
            for (int dy = -2; dy <= 2 && !found; ++dy)
                found = near(picture.pixelColor(quarter.toPoint() + QPoint(dx, dy)),
                             OutcomeColour(Outcome(outcome)));
        QVERIFY2(found,
                 qPrintable(describe(picture.pixelColor(quarter.toPoint()))
                            + QStringLiteral(" at %1,%2").arg(quarter.x()).arg(quarter.y())));

        // Fading: half way it is paler, and at the end it is gone.
        f.nowMs += (ArrowHoldMs + ArrowLifeMs) / 2;
        QCOMPARE(f.map()->arrows().size(), 1);
        f.nowMs += ArrowLifeMs;
        QCOMPARE(f.map()->arrows().size(), 0);
        const QImage after = f.map()->grab().toImage();
        QVERIFY(!near(after.pixelColor(quarter.toPoint()), OutcomeColour(Outcome(outcome)), 10));
        QCOMPARE(list->topLevelItemCount(), 1); // the list keeps it
    }

    // A request heard arriving is one row ("wartet …") and one arrow in the waiting look,
    // held whole while it waits; its answer turns the same row and arrow into the outcome,
    // and the arrow fades from then on.
    void arrivalThenAnswer_oneRowAndOneArrowThatWait()
    {
        TeacherFixture f;
        f.start();
        QVERIFY(f.hear(PresenceDatagram("10.0.0.7", "zoo.de", "Reihe 1", 3)));
        QVERIFY(f.hear(ArrivalDatagram("10.0.0.7", "10.0.0.9", "zoo.de/tiere.txt", 4, 1000)));
        auto *list = f.child<QTreeWidget>("requestList");
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral(u"wartet …"));
        QCOMPARE(list->topLevelItem(0)->foreground(4).color(), WaitingColour());
        QCOMPARE(f.map()->arrows().size(), 1);
        QVERIFY(f.map()->arrows()[0].waiting);
        f.nowMs += ArrowLifeMs * 2;
        QCOMPARE(f.map()->arrows().size(), 1); // held while it waits

        QVERIFY(f.hear(
            RequestDatagram("10.0.0.7", "10.0.0.9", "zoo.de/tiere.txt", Outcome::NotFound, 4)));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("nicht gefunden"));
        QCOMPARE(list->topLevelItem(0)->foreground(4).color(), OutcomeColour(Outcome::NotFound));
        QCOMPARE(f.map()->arrows().size(), 1);
        QCOMPARE(f.map()->arrows()[0].outcome, Outcome::NotFound);
        QVERIFY(!f.map()->arrows()[0].waiting);
        f.nowMs += ArrowLifeMs;
        QCOMPARE(f.map()->arrows().size(), 0);
        QVERIFY(f.child<QLabel>("statusText")->text().contains(QStringLiteral("1 Anfragen")));
    }

    // No label covers a tile's name or address, with two, four or thirty machines, in a
    // window filling the screen and in projector mode, at 1024 x 768 and 1920 x 1080;
    // between neighbours most of an arrow stays in sight beside its label.
    void arrowLabels_neverCoverANameOrAddress_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("projector");
        QTest::addColumn<int>("machines");
        for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
            for (const bool projector : {false, true}) {
                for (const int machines : {2, 4, 30}) {
                    QTest::addRow("%dx%d %s, %d machines", screen.width(), screen.height(),
                                  projector ? "projector" : "window", machines)
                        << screen << projector << machines;
                }
            }
        }
    }
    void arrowLabels_neverCoverANameOrAddress()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, projector);
        QFETCH(int, machines);
        QByteArray ini = "[common]\r\nKlassenansicht=1\r\n";
        QList<QByteArray> addresses;
        for (int i = 1; i <= machines; ++i) {
            addresses << "10.0.0." + QByteArray::number(i);
            ini += "[" + addresses.back() + "]\r\nDomain=schule" + QByteArray::number(i)
                   + ".de\r\nPlatz=Reihe 1\r\n";
        }
        TeacherFixture f(ini);
        f.start();
        if (projector) {
            f.window->setProjectorMode(true);
            f.window->layOutProjector(screen);
        } else {
            f.window->resize(screen);
        }
        // Every machine asks its neighbours and one across the room; at most as many
        // arrows as are drawn at once.
        QList<std::pair<int, int>> pairs;
        for (int i = 0; i < machines && pairs.size() < MaxArrows; ++i) {
            for (const int j : {i + 1, i - 1, i + machines / 2}) {
                const int to = (j + machines) % machines;
                if (to != i && pairs.size() < MaxArrows && !pairs.contains({i, to}))
                    pairs.append({i, to});
            }
        }
        quint16 port = 40000;
        for (const auto &[from, to] : std::as_const(pairs)) {
            ++port; // a sender of its own for each, clear of the view's rate limit
            QVERIFY(f.hear(
                RequestDatagram(addresses[to], addresses[from],
                                "schule" + QByteArray::number(to + 1) + ".de/unsere-tiere.txt"),
                "127.0.0.1", port));
        }
        const QList<ClassRequest> arrows = f.map()->arrows();
        QCOMPARE(arrows.size(), pairs.size());
        const QRectF whole(QPointF(0, 0), QSizeF(f.map()->size()));
        for (const ClassRequest &request : arrows) {
            const ClassMap::PlacedText label = f.map()->arrowLabel(request);
            const QString which = QString::fromLatin1(request.client + " > " + request.server);
            QVERIFY2(whole.contains(label.box), qPrintable(which));
            QVERIFY2(QFontMetricsF(label.font).horizontalAdvance(label.text)
                         <= label.box.width() + 0.5,
                     qPrintable(which));
            for (const QByteArray &address : std::as_const(addresses)) {
                const TileRows rows = LayOutTile(f.tileRect(address));
                QVERIFY2(
                    !label.box.intersects(rows.name.united(rows.address)),
                    qPrintable(which + QStringLiteral(" covers ") + QString::fromLatin1(address)));
            }
        }
        // Neighbours: the first arrow runs from the first machine to the second.
        const QRectF from = f.tileRect(addresses[0]);
        const QRectF to = f.tileRect(addresses[1]);
        const ArrowShape arrow = ShapeArrow(from, to, ArrowHeadLength(to), whole);
        const QRectF box = f.map()->arrowLabel(arrows[0]).box;
        int inSight = 0;
        for (int i = 0; i <= 20; ++i) {
            const qreal t = i / 20.0;
            inSight += box.contains(arrow.start * ((1 - t) * (1 - t))
                                    + arrow.control * (2 * (1 - t) * t) + arrow.end * (t * t))
                           ? 0
                           : 1;
        }
        QVERIFY2(inSight >= 11, qPrintable(QString::number(inSight)));
    }

    // A window that fills a 1920 x 1080 screen has the list and the legend in letters
    // that grow with it; a window opens inside its screen.
    void windowMode_listAndLegendGrowWithTheWindow()
    {
        TeacherFixture f;
        f.window = std::make_unique<TeacherWindow>(f.options());
        const QScreen *screen = f.window->screen();
        QVERIFY(screen->availableGeometry().contains(f.window->geometry()));
        QCOMPARE(f.window->size(), InitialWindowSize(screen->availableGeometry().size()));

        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto *list = f.child<QTreeWidget>("requestList");
        f.window->resize(1024, 700);
        const int small = list->font().pixelSize();
        const int smallLegend = f.map()->legendPixels();
        f.window->resize(1920, 1050);
        QCOMPARE(list->font().pixelSize(),
                 WindowFontPixels(QSize(1920, 1050), QFontInfo(QApplication::font()).pixelSize()));
        QVERIFY2(list->font().pixelSize() >= 17, qPrintable(QString::number(small)));
        QVERIFY2(f.map()->legendPixels() >= 16 && f.map()->legendPixels() > smallLegend,
                 qPrintable(
                     QStringLiteral("%1 after %2").arg(f.map()->legendPixels()).arg(smallLegend)));
        QVERIFY(!f.window->projectorMode());
    }

    // With the class view off in www.ini, a bar says so; its button writes
    // Klassenansicht=1 (under the lock, nothing else changed) and says that running
    // servers notice it within a few seconds. A www.ini that cannot be written is told.
    void switchOnBar_writesWwwIni()
    {
        const QByteArray off =
            QByteArray(kClassIni).replace("Klassenansicht=1", "Klassenansicht=0");
        TeacherFixture f(off);
        f.start();
        auto *bar = f.child<QWidget>("classViewBar");
        QVERIFY(bar->isVisible());
        QVERIFY(f.child<QLabel>("classViewBarText")
                    ->text()
                    .contains(QStringLiteral("Klassenansicht ist aus")));
        QTest::mouseClick(f.child<QPushButton>("switchOnButton"), Qt::LeftButton);
        QCOMPARE(wwwtest::readFile(f.iniFile()), kClassIni);
        QVERIFY(!bar->isVisible());
        QVERIFY(f.child<QWidget>("noticeBar")->isVisible());
        QVERIFY(
            f.child<QLabel>("noticeText")
                ->text()
                .contains(QStringLiteral("Laufende Server merken es innerhalb weniger Sekunden")));

        // Switched off by someone else: the bar comes back when the file is looked at.
        QString error;
        QVERIFY(WriteClassViewSwitch(f.configDir + "www.ini", false, &error));
        f.window->checkIniFile();
        QVERIFY(bar->isVisible());
    }

    void switchOnBar_saysWhyItFailed()
    {
        TeacherFixture f {QByteArray()};                                   // no www.ini ...
        QVERIFY(QDir(QFile::decodeName(f.configDir)).removeRecursively()); // ... nor its folder
        f.start();
        QVERIFY(f.child<QWidget>("classViewBar")->isVisible());
        const auto shown = answerNextBox(QString());
        QTest::mouseClick(f.child<QPushButton>("switchOnButton"), Qt::LeftButton);
        QVERIFY2(shown->startsWith(QStringLiteral("WWW-Klasse|Die Klassenansicht konnte nicht "
                                                  "eingeschaltet werden: nach ")),
                 qPrintable(*shown));
        QVERIFY(shown->contains(QStringLiteral("www.ini kann nicht geschrieben werden")));
        QVERIFY(shown->endsWith(QLatin1Char('.')));
        QVERIFY(f.child<QWidget>("classViewBar")->isVisible());
    }

    // "Neue Stunde" asks first. Yes archives the machines of www.ini and their folders,
    // empties the list and shows the new www.ini's class (the machines heard stay, as
    // unlisted); No changes nothing; a failure says which step failed and keeps the list.
    void newLesson_asksThenArchives_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("blocked"); // the archive folder cannot be made
        QTest::newRow("yes") << QStringLiteral("Ja") << false;
        QTest::newRow("no") << QStringLiteral("Nein") << false;
        QTest::newRow("yes, but the archive cannot be made") << QStringLiteral("Ja") << true;
    }
    void newLesson_asksThenArchives()
    {
        QFETCH(QString, answer);
        QFETCH(bool, blocked);
        TeacherFixture f;
        QVERIFY(wwwtest::writeFile(QFile::decodeName(f.configDir + "10.0.0.7/www/zoo.de/index.txt"),
                                   "Zoo\r\n"));
        if (blocked)
            QVERIFY(wwwtest::writeFile(QFile::decodeName(f.configDir + "Archiv"), "kein Ordner"));
        f.start();
        QVERIFY(f.hear(PresenceDatagram("10.0.0.7", "zoo.de")));
        QVERIFY(f.hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de")));
        auto *list = f.child<QTreeWidget>("requestList");
        QCOMPARE(list->topLevelItemCount(), 1);

        const auto question = answerNextBox(answer, keepNothing);
        const auto report = blocked ? answerNextBox(QString()) : nullptr;
        f.window->findChild<QAction *>(QStringLiteral("newLessonAction"))->trigger();
        QVERIFY2(
            question->startsWith(QStringLiteral("Bestätigung|Soll eine neue Stunde beginnen ?")),
            qPrintable(*question));

        const QString archive = QFile::decodeName(f.configDir + "Archiv/2026-12-14_09-30/");
        if (answer == QStringLiteral("Nein")) {
            QCOMPARE(wwwtest::readFile(f.iniFile()), kClassIni);
            QCOMPARE(list->topLevelItemCount(), 1);
            QVERIFY(!QFileInfo::exists(archive));
            return;
        }
        if (blocked) {
            QVERIFY2(report->startsWith(
                         QStringLiteral("WWW-Klasse|Die neue Stunde hat nicht begonnen: ")),
                     qPrintable(*report));
            QVERIFY(report->contains(QStringLiteral("www.ini nennt noch alle Rechner.")));
            QCOMPARE(wwwtest::readFile(f.iniFile()), kClassIni);
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(f.window->view().machines().size(), 3);
            return;
        }
        QCOMPARE(wwwtest::readFile(f.iniFile()),
                 QByteArray("[common]\r\nwww-port=5080\r\nKlassenansicht=1\r\n\r\n"));
        QVERIFY(QFileInfo::exists(archive + QStringLiteral("www.ini")));
        QVERIFY(QFileInfo::exists(archive + QStringLiteral("10.0.0.7/www/zoo.de/index.txt")));
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(f.map()->arrows().isEmpty());
        // The machine that announced itself stays, now as not in www.ini; the others are
        // gone, also the one known only as the client of a request.
        QStringList addresses;
        for (const MachineTile &tile : f.window->view().machines())
            addresses << QString::fromLatin1(tile.address)
                             + (tile.listed ? QStringLiteral("+") : QString());
        QCOMPARE(addresses, QStringList {QStringLiteral("10.0.0.7")});
        const QString notice = f.child<QLabel>("noticeText")->text();
        QVERIFY2(notice.contains(QStringLiteral("Neue Stunde: 3 Rechner aus www.ini und 1 "
                                                "Seitenordner liegen jetzt in "))
                     && notice.contains(archive),
                 qPrintable(notice));
    }

    // "Neue Stunde" lists the machines of www.ini with what the next lesson keeps, ticked
    // by what each announced: seats always, the name of a www-serverd and of a machine not
    // heard, not a pupil's. Yes keeps just that; the pupil's running server is then marked
    // on its tile, and the notice tells what the archive holds.
    void newLesson_keepsSeatsAndServerNames()
    {
        TeacherFixture f;
        QVERIFY(wwwtest::writeFile(
            QFile::decodeName(f.configDir + "10.0.0.8/www/tier.de/index.txt"), "Tiere\r\n"));
        f.start();
        QVERIFY(f.hear(PresenceDatagram("10.0.0.7", "zoo.de", "Reihe 1"), "127.0.0.1", 40001));
        Announcement pupil;
        pupil.address = "10.0.0.8";
        pupil.serverName = "tier.de";
        pupil.seat = "Reihe 2";
        pupil.program = "www-server";
        pupil.version = "1.0.0";
        QVERIFY(f.hear(FormatAnnouncement(pupil), "127.0.0.1", 40002));

        QStringList rows;
        const auto question = answerNextBox(QStringLiteral("Ja"), [&](QDialog *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("keepList"));
            for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = list->topLevelItem(i);
                rows
                    << QStringList {item->text(0),
                                    item->text(1),
                                    item->text(2),
                                    item->checkState(2) == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-"),
                                    item->text(3),
                                    item->checkState(3) == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-")}
                           .join(QLatin1Char('|'));
            }
        });
        f.window->findChild<QAction *>(QStringLiteral("newLessonAction"))->trigger();
        QVERIFY2(
            question->startsWith(QStringLiteral("Bestätigung|Soll eine neue Stunde beginnen ?")),
            qPrintable(*question));
        QCOMPARE(rows, (QStringList {
                           QStringLiteral("10.0.0.7|www-serverd, ohne Fenster|zoo.de|x|Reihe 1|x"),
                           QStringLiteral(u"10.0.0.8|Schülerprogramm|tier.de|-|Reihe 2|x"),
                           QStringLiteral(u"10.0.0.9|nicht gehört|schule.de|x|Reihe 3|x")}));

        QCOMPARE(wwwtest::readFile(f.iniFile()),
                 QByteArray("[common]\r\nwww-port=5080\r\nKlassenansicht=1\r\n\r\n"
                            "[10.0.0.7]\r\nDomain=zoo.de\r\nPlatz=Reihe 1\r\n"
                            "[10.0.0.8]\r\nPlatz=Reihe 2\r\n"
                            "[10.0.0.9]\r\nDomain=schule.de\r\nPlatz=Reihe 3\r\n"));
        const QString archive = QFile::decodeName(f.configDir + "Archiv/2026-12-14_09-30/");
        QCOMPARE(wwwtest::readFile(archive + QStringLiteral("www.ini")),
                 kClassIni.sliced(kClassIni.indexOf("[10.0.0.7]")));
        QVERIFY(wwwtest::readFile(archive + QStringLiteral("Inhalt.txt"))
                    .contains("10.0.0.8 (tier.de; Platz: Reihe 2): 1 Seite\r\n"
                              "    10.0.0.8/www/tier.de/index.txt\r\n"));

        QCOMPARE(f.tileTexts("10.0.0.7").value(4), QStringLiteral("online"));
        QCOMPARE(f.tileTexts("10.0.0.8").mid(0, 3),
                 (QStringList {QStringLiteral("tier.de"), QStringLiteral("10.0.0.8"),
                               QStringLiteral("Reihe 2")}));
        QCOMPARE(f.tileTexts("10.0.0.8").value(4), QStringLiteral("Name fehlt in www.ini"));
        QCOMPARE(f.tileTexts("10.0.0.9").value(0), QStringLiteral("schule.de"));
        const QString notice = f.child<QLabel>("noticeText")->text();
        QVERIFY2(notice.contains(QStringLiteral("mit 1 Seite aus dem Konfigurationsverzeichnis "
                                                "(Liste in Inhalt.txt)"))
                     && notice.contains(QStringLiteral(u"Seiten, die nie kopiert wurden, liegen "
                                                       u"noch auf den Rechnern der Schüler"))
                     && notice.contains(QStringLiteral(u"www.ini behält [common] und die Plätze "
                                                       u"von 3 Rechnern und die Namen von 2 "
                                                       u"Rechnern")),
                 qPrintable(notice));
    }

    // F11 and a double click on the class area toggle projector mode, Esc leaves it;
    // every change is remembered in the window's own preferences, not in www.ini.
    void projectorMode_togglesAndIsRemembered()
    {
        TeacherFixture f;
        f.start();
        QVERIFY(!f.window->projectorMode());
        QVERIFY(f.window->menuBar()->isVisible());

        QTest::keyClick(f.window.get(), Qt::Key_F11);
        QVERIFY(f.window->projectorMode());
        QVERIFY(!f.window->menuBar()->isVisible());
        QVERIFY(f.window->windowState() & Qt::WindowFullScreen);
        QCOMPARE(QSettings(f.preferencesFile(), QSettings::IniFormat)
                     .value(QStringLiteral("ClassWindow/projector"))
                     .toBool(),
                 true);

        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QVERIFY(!f.window->projectorMode());
        QVERIFY(f.window->menuBar()->isVisible());
        QVERIFY(!(f.window->windowState() & Qt::WindowFullScreen));

        QTest::mouseDClick(f.map(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.window->projectorMode());
        // The next start begins in projector mode.
        f.window.reset();
        f.start(false);
        QVERIFY(f.window->projectorMode());
        QVERIFY(f.window->windowState() & Qt::WindowFullScreen);
        QTest::keyClick(f.window.get(), Qt::Key_F11);
        QVERIFY(!f.window->projectorMode());
        QCOMPARE(wwwtest::readFile(f.iniFile()), kClassIni);
    }

    // Thirty machines on a projector: the tiles fill the class area in a grid, none
    // overlaps, and every text fits its tile, shrunk where it must be but never cut;
    // the list's letters grow with the screen.
    void projectorLayout_thirtyMachinesStayReadable_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("smallestName");      // pixels, of any name
        QTest::addColumn<int>("smallestShortName"); // of a name of at most 12 letters
        QTest::addColumn<int>("smallestLine");      // address, seat, counts, band
        QTest::newRow("1024 x 768") << QSize(1024, 768) << 9 << 16 << 10;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 13 << 28 << 15;
    }
    void projectorLayout_thirtyMachinesStayReadable()
    {
        QFETCH(QSize, screen);
        QFETCH(int, smallestName);
        QFETCH(int, smallestShortName);
        QFETCH(int, smallestLine);
        QByteArray ini = "[common]\r\nKlassenansicht=1\r\n";
        for (int i = 1; i <= 30; ++i) {
            ini += "[10.0.0." + QByteArray::number(100 + i) + "]\r\nDomain=";
            // A few long names, as pupils invent them.
            ini += i % 7 == 0 ? "die-allerbeste-schule-" + QByteArray::number(i) + ".de"
                              : "schule" + QByteArray::number(i) + ".de";
            ini += "\r\nPlatz=Reihe " + QByteArray::number((i - 1) / 6 + 1) + " Platz "
                   + QByteArray::number((i - 1) % 6 + 1) + "\r\n";
        }
        TeacherFixture f(ini);
        f.start();
        for (int i = 1; i <= 30; i += 2) // half of them online, with counts
            QVERIFY(
                f.hear(PresenceDatagram("10.0.0." + QByteArray::number(100 + i),
                                        "schule" + QByteArray::number(i) + ".de", "Reihe 1", 1234),
                       "127.0.0.1", quint16(40000 + i)));
        f.window->setProjectorMode(true);
        f.window->layOutProjector(screen);
        QCOMPARE(f.window->size(), screen);
        QVERIFY(!f.window->menuBar()->isVisible());

        // The class area takes most of the screen.
        const QSize mapSize = f.map()->size();
        QVERIFY2(mapSize.width() * mapSize.height() >= screen.width() * screen.height() * 0.6,
                 qPrintable(QStringLiteral("%1 x %2").arg(mapSize.width()).arg(mapSize.height())));
        const ClassMapLayout &layout = f.map()->currentLayout();
        QCOMPARE(layout.grid.tiles.size(), 30);
        const QRectF whole(QPointF(0, 0), QSizeF(mapSize));
        int smallest = 1000;
        int smallestShort = 1000;
        int smallestLinePixels = 1000;
        QString smallestLineText;
        for (int i = 0; i < 30; ++i) {
            const QRectF tile = layout.grid.tiles[i];
            QVERIFY(whole.contains(tile));
            for (int j = 0; j < i; ++j)
                QVERIFY(!tile.intersects(layout.grid.tiles[j]));
            QVERIFY2(tile.height() >= screen.height() / 12.0,
                     qPrintable(QString::number(tile.height())));
            const QList<ClassMap::PlacedText> texts = f.map()->tileTexts(i);
            const TileTexts wanted =
                TextsOfTile(f.window->view().machines()[i], f.window->view().machines());
            QCOMPARE(texts.size(), 5);
            QCOMPARE(texts[0].text, wanted.name); // not cut
            QCOMPARE(texts[1].text, wanted.address);
            QCOMPARE(texts[2].text, wanted.seat);
            QVERIFY(texts[3].text == wanted.counts || texts[3].text == wanted.countsShort);
            for (const ClassMap::PlacedText &t : texts) {
                QVERIFY(tile.contains(t.box));
                QVERIFY2(QFontMetricsF(t.font).horizontalAdvance(t.text) <= t.box.width(),
                         qPrintable(t.text));
                QVERIFY2(QFontMetricsF(t.font).height() <= t.box.height() * 1.3,
                         qPrintable(t.text));
                QVERIFY2(t.font.pixelSize() >= 9, qPrintable(t.text
                                                             + QStringLiteral(" %1 in %2 x %3")
                                                                   .arg(t.font.pixelSize())
                                                                   .arg(t.box.width())
                                                                   .arg(t.box.height())));
            }
            smallest = std::min(smallest, texts[0].font.pixelSize());
            for (int row = 1; row < 5; ++row) {
                if (texts[row].font.pixelSize() < smallestLinePixels)
                    smallestLineText = texts[row].text;
                smallestLinePixels = std::min(smallestLinePixels, texts[row].font.pixelSize());
            }
            if (texts[0].text.size() <= 12)
                smallestShort = std::min(smallestShort, texts[0].font.pixelSize());
        }
        QVERIFY2(smallest >= smallestName, qPrintable(QString::number(smallest)));
        QVERIFY2(smallestShort >= smallestShortName, qPrintable(QString::number(smallestShort)));
        QVERIFY2(smallestLinePixels >= smallestLine,
                 qPrintable(QString::number(smallestLinePixels) + QStringLiteral(": ")
                            + smallestLineText));
        QVERIFY(f.map()->legendPixels() >= 10);
        QCOMPARE(f.child<QTreeWidget>("requestList")->font().pixelSize(),
                 ProjectorFontPixels(screen));
    }
};

QTEST_MAIN(TestTeacherWindow)
#include "test_teacher_window.moc"
