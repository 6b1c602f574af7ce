// The scrub: the pattern's table (the macOS roots as given, the Linux roots
// beside them), idempotence, and what it does to each field of an event.

#include "crash/Scrub.h"

#include "TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs sample texts and hand-built crash events through Scrub and compares each result with one
// written out by hand. The text tests are tables: a data slot fills rows of input and expected
// output, and its partner builds a Scrub, with or without a home folder and login name, and checks
// one row at a time. The event tests fill a CrashEvent, let the scrub change it in place and
// compare the fields or the JSON. Each test builds its own Scrub and events, so none depends on
// another having run.
class TestScrub : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: text_data() runs first, then text() once for each row it
    // added. Renaming one of a pair without the other breaks the link.
    void text_data();
    void text();
    void homeFolder_data();
    void homeFolder();
    void loginName_data();
    void loginName();
    void event();
    void messageKeepsOnlyScrubbedText();
    void neverDropsAnEvent();
};

// The general rules, with no home folder or login name given. Rows whose two texts are equal
// matter as much as the others: they mark where a cut would damage a text that names nobody.
void TestScrub::text_data()
{
    // The column names and types must match the QFETCH lines in text(), which look the values up
    // by name at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");

    QTest::newRow("user folder") << u"/Users/anna/Music/Orvane/Projects"_s << u"/Users/~/Music/Orvane/Projects"_s;
    // A space does not end a name here, so "Gig Drive" goes as a whole. Stopping at the space
    // would leave "/Volumes/~ Drive/set" with half the name in it.
    QTest::newRow("volume with a space") << u"/Volumes/Gig Drive/set"_s << u"/Volumes/~/set"_s;
    QTest::newRow("nothing after the name") << u"/Users/anna"_s << u"/Users/~"_s;
    QTest::newRow("lower case stays") << u"/users/anna"_s << u"/users/anna"_s;
    QTest::newRow("backslashes stay") << u"C:\\Users\\anna\\Music"_s << u"C:\\Users\\anna\\Music"_s;
    QTest::newRow("backslash ends the name") << u"/Users/anna\\x"_s << u"/Users/~\\x"_s;
    // The quote after the name has to survive the cut, or the JSON around the path would no longer
    // parse.
    QTest::newRow("quoted keeps the quote") << u"{\"path\":\"/Users/anna\",\"n\":1}"_s
                                            << u"{\"path\":\"/Users/~\",\"n\":1}"_s;
    QTest::newRow("Shared is cut too") << u"/Users/Shared/Orvane"_s << u"/Users/~/Orvane"_s;
    // A line break ends a name as well; otherwise the cut would run on through "next line " to the
    // next slash.
    QTest::newRow("name at the end of a line") << u"in /Users/anna\nnext line /tmp/x"_s
                                               << u"in /Users/~\nnext line /tmp/x"_s;
    QTest::newRow("several paths") << u"from /Users/anna/a to /Volumes/Backup/b and /Users/bo"_s
                                   << u"from /Users/~/a to /Volumes/~/b and /Users/~"_s;
    QTest::newRow("file URL") << u"file:///Volumes/Backup/a"_s << u"file:///Volumes/~/a"_s;
    QTest::newRow("anywhere in a path") << u"/private/Users/anna/x"_s << u"/private/Users/~/x"_s;
    // A root with no name after it is left alone, here and in the next row: "~" replaces a name
    // and is not put in where there is none.
    QTest::newRow("no name") << u"/Users/"_s << u"/Users/"_s;
    QTest::newRow("empty name") << u"/Users//x"_s << u"/Users//x"_s;
    QTest::newRow("no slash before") << u"Users/anna"_s << u"Users/anna"_s;
    // The root must be a whole path component, so neither "/Usersx" nor "/Volume" counts.
    QTest::newRow("other words") << u"/Usersx/anna /Volume/x"_s << u"/Usersx/anna /Volume/x"_s;
    QTest::newRow("empty") << QString() << QString();

    QTest::newRow("linux home") << u"/home/anna/Music/Orvane"_s << u"/home/~/Music/Orvane"_s;
    QTest::newRow("linux home alone") << u"/home/anna"_s << u"/home/~"_s;
    QTest::newRow("linux home in quotes") << u"\"/home/anna\""_s << u"\"/home/~\""_s;
    QTest::newRow("linux home in a URL") << u"file:///home/anna/a"_s << u"file:///home/~/a"_s;
    QTest::newRow("homework is not home") << u"/homework/anna"_s << u"/homework/anna"_s;
    QTest::newRow("Home capitalised stays") << u"/Home/anna"_s << u"/Home/anna"_s;
    // Root's home has no user name below it. The folder itself is the name, so "root" becomes "~"
    // and ".config" stays.
    QTest::newRow("root's home") << u"/root/.config/x"_s << u"/~/.config/x"_s;
    QTest::newRow("root's home alone") << u"/root"_s << u"/~"_s;
    QTest::newRow("root in quotes") << u"\"/root\""_s << u"\"/~\""_s;
    QTest::newRow("rootfs is not root") << u"/rootfs/x"_s << u"/rootfs/x"_s;
    // Under /media two components can be private, the user and the drive, and both are cut: "anna"
    // and "Gig Drive" each become "~". With a single component, as in "/media/USB" below, there is
    // one "~".
    QTest::newRow("drive of a user") << u"/media/anna/Gig Drive/set"_s << u"/media/~/~/set"_s;
    QTest::newRow("drive under run") << u"/run/media/anna/Backup/a"_s << u"/run/media/~/~/a"_s;
    QTest::newRow("drive without user") << u"/media/USB"_s << u"/media/~"_s;
    QTest::newRow("drive, nothing after") << u"/media/anna/Backup"_s << u"/media/~/~"_s;
    QTest::newRow("mixed") << u"/home/anna/a:/Volumes/B/b:/media/anna/C/c"_s << u"/home/~/a:/Volumes/~/b:/media/~/~/c"_s;

    // JSON writes a slash as \/ where it likes: the same roots in that form.
    QTest::newRow("escaped user folder") << uR"({"p":"\/Users\/anna\/Music"})"_s << uR"({"p":"\/Users\/~\/Music"})"_s;
    // The backslash of "\/" ends the name and is kept, so "Gig Drive\/set" becomes "~\/set" and
    // the escape stays whole.
    QTest::newRow("escaped volume") << uR"(\/Volumes\/Gig Drive\/set)"_s << uR"(\/Volumes\/~\/set)"_s;
    QTest::newRow("escaped linux home") << uR"(\/home\/anna\/x)"_s << uR"(\/home\/~\/x)"_s;
    QTest::newRow("escaped linux home alone") << uR"("\/home\/anna")"_s << uR"("\/home\/~")"_s;
    QTest::newRow("escaped drive of a user") << uR"(\/media\/anna\/Backup\/a)"_s << uR"(\/media\/~\/~\/a)"_s;
    QTest::newRow("escaped root's home") << uR"(\/root\/x)"_s << uR"(\/~\/x)"_s;
}

void TestScrub::text()
{
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    const Scrub scrub;
    QCOMPARE(scrub.text(text), scrubbed);
    // A scrubbed text has nothing left to cut.
    QCOMPARE(scrub.text(scrub.text(text)), scrubbed);
}

// Here the Scrub knows the home folder. Only the last component of the home is replaced and its
// parents stay, so "/var/lib/zoltan/x" becomes "/var/lib/~/x". The general rules still apply on
// top of that.
void TestScrub::homeFolder_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");

    QTest::newRow("home elsewhere") << u"/var/lib/zoltan"_s << u"/var/lib/zoltan/x"_s << u"/var/lib/~/x"_s;
    QTest::newRow("home alone") << u"/var/lib/zoltan"_s << u"at /var/lib/zoltan"_s << u"at /var/lib/~"_s;
    QTest::newRow("home quoted") << u"/var/lib/zoltan"_s << u"\"/var/lib/zoltan\""_s << u"\"/var/lib/~\""_s;
    // The home has to end where its name ends; a plain prefix match would turn this into
    // "/var/lib/~x/y".
    QTest::newRow("longer name is not the home") << u"/var/lib/zoltan"_s << u"/var/lib/zoltanx/y"_s
                                                 << u"/var/lib/zoltanx/y"_s;
    QTest::newRow("trailing slash given") << u"/srv/u/zoltan/"_s << u"/srv/u/zoltan/a"_s << u"/srv/u/~/a"_s;
    // The plus sign, the space and the brackets in the home must be matched literally, not as
    // pattern syntax.
    QTest::newRow("regex characters") << u"/srv/a+b (c)"_s << u"/srv/a+b (c)/x"_s << u"/srv/~/x"_s;
    // The home rule and the general rule both fit "/home/anna" and must agree on a single "~".
    // Other users' homes are cut too, not just the given one.
    QTest::newRow("usual home") << u"/home/anna"_s << u"/home/anna/x /home/bo"_s << u"/home/~/x /home/~"_s;
    // The root folder has no last component to cut. Taken as a home like any other, it would match
    // at every slash.
    QTest::newRow("root folder names nothing") << u"/"_s << u"/etc/x"_s << u"/etc/x"_s;
    QTest::newRow("home inside a temporary folder") << u"/tmp/t-1/home/zoltan"_s << u"/tmp/t-1/home/zoltan/x"_s
                                                    << u"/tmp/t-1/home/~/x"_s;
    // Both the home and the name below it go. Cutting the home first would give "/~/bo/x", where
    // no known root is left to lead to "bo".
    QTest::newRow("home that is the root of homes") << u"/home"_s << u"/home/bo/x"_s << u"/~/~/x"_s;
    QTest::newRow("home below another root of homes") << u"/data/home"_s << u"/data/home/bo/x"_s << u"/data/~/~/x"_s;
    // The opposite case to a home of "/home": if the general rule goes first, the text reads
    // "/home/~/work/x", which no longer contains the home as given, and "work" would stay. A
    // change to the order of the cuts has to satisfy both rows.
    QTest::newRow("home inside a user's folder") << u"/home/anna/work"_s << u"/home/anna/work/x /home/bo"_s
                                                 << u"/home/~/~/x /home/~"_s;

    // Whatever follows the home, it is cut: only a letter, digit or
    // underscore would make it another name.
    QTest::newRow("followed by a space") << u"/var/lib/anna"_s << u"file /var/lib/anna is missing"_s
                                         << u"file /var/lib/~ is missing"_s;
    QTest::newRow("followed by a colon") << u"/var/lib/anna"_s << u"PATH=/var/lib/anna:/usr/bin"_s
                                         << u"PATH=/var/lib/~:/usr/bin"_s;
    // The general rule takes "users" for the name under /home and stops there; only knowledge of
    // the home removes "anna" after it.
    QTest::newRow("in apostrophes") << u"/home/users/anna"_s << u"'/home/users/anna'"_s << u"'/home/~/~'"_s;
    QTest::newRow("in brackets") << u"/var/lib/anna"_s << u"(/var/lib/anna) [/var/lib/anna] {/var/lib/anna}"_s
                                 << u"(/var/lib/~) [/var/lib/~] {/var/lib/~}"_s;
    QTest::newRow("before punctuation") << u"/var/lib/anna"_s << u"in /var/lib/anna, /var/lib/anna; /var/lib/anna."_s
                                        << u"in /var/lib/~, /var/lib/~; /var/lib/~."_s;
    QTest::newRow("before a hyphen") << u"/var/lib/anna"_s << u"/var/lib/anna-old/x"_s << u"/var/lib/~-old/x"_s;
    QTest::newRow("before a tab and a line break") << u"/var/lib/anna"_s << u"/var/lib/anna\t/var/lib/anna\n"_s
                                                   << u"/var/lib/~\t/var/lib/~\n"_s;
    QTest::newRow("JSON-escaped") << u"/var/lib/anna"_s << uR"({"p":"\/var\/lib\/anna\/x"})"_s
                                  << uR"({"p":"\/var\/lib\/~\/x"})"_s;
    QTest::newRow("JSON-escaped alone") << u"/var/lib/anna"_s << uR"("\/var\/lib\/anna")"_s
                                        << uR"("\/var\/lib\/~")"_s;
    QTest::newRow("JSON-escaped longer name") << u"/var/lib/anna"_s << uR"(\/var\/lib\/annabel)"_s
                                              << uR"(\/var\/lib\/annabel)"_s;

    // A quote ends a name for the rules, so they take only part of such a
    // home; cutting the rest joins what follows to the name they cut.
    QTest::newRow("home holding a quote") << u"/home/a\"b"_s << u"/home/a\"b!x/y"_s << u"/home/~/y"_s;
    // The general rule cuts "e.cpp:20 " up to the quote, leaving "~" and then the quote and "b".
    // That matches the home with its own name cut the same way, so the quote and "b" go too. The
    // control character and the six nulls now touch the name and are cut with it, up to the
    // carriage return, which ends a name.
    QTest::newRow("home holding a quote, control characters after")
        << u"//x/home/e.cp0 o\"b"_s << QStringLiteral("y1i\"'//x/home/e.cpp:20 \"b\x01") + QString(6, QChar(0)) + u"\ro\"svc\nsvi\"'"_s
        << u"y1i\"'//x/home/~\ro\"svc\nsvi\"'"_s;
    // Each cut there joins the next piece to the name: as many rounds as pieces.
    QTest::newRow("home holding a quote, a chain of twenty cuts")
        << u"/x/home/a\"b"_s << u"/x/home/c\"b"_s + QString(u" \"b"_s).repeated(20) + u"/y"_s << u"/x/home/~/y"_s;
}

// Checks the rows with a home folder but no login name passed.
void TestScrub::homeFolder()
{
    QFETCH(QString, home);
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    const Scrub scrub(home);
    QCOMPARE(scrub.text(text), scrubbed);
    // The second pass takes the expected text, which equals the first result, since a failed
    // QCOMPARE has already left the function. It shows that "~" is stable: "/~/~/x" must not be
    // cut further.
    QCOMPARE(scrub.text(scrubbed), scrubbed);
}

// The login name wherever it is a whole path component, also outside the
// home folder and in JSON-escaped form; never where it is only a word.
void TestScrub::loginName_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");

    QTest::newRow("a folder elsewhere") << u"anna"_s << u"/srv/backup/anna/set"_s << u"/srv/backup/~/set"_s;
    QTest::newRow("last component") << u"anna"_s << u"copied to /srv/anna"_s << u"copied to /srv/~"_s;
    // Unlike a name below a known root, a login name ends at a space, so the words after it stay.
    QTest::newRow("followed by a space") << u"anna"_s << u"/srv/anna is full"_s << u"/srv/~ is full"_s;
    QTest::newRow("in apostrophes") << u"anna"_s << u"'/tmp/anna'"_s << u"'/tmp/~'"_s;
    QTest::newRow("JSON-escaped") << u"anna"_s << uR"(\/srv\/anna\/x)"_s << uR"(\/srv\/~\/x)"_s;
    QTest::newRow("several") << u"anna"_s << u"/a/anna/b/anna"_s << u"/a/~/b/~"_s;
    QTest::newRow("longer name stays") << u"anna"_s << u"/srv/annabel/x"_s << u"/srv/annabel/x"_s;
    // The match must begin right after a slash: "hanna" ends in "anna" but is another name.
    QTest::newRow("inside a name stays") << u"anna"_s << u"/srv/hanna/x"_s << u"/srv/hanna/x"_s;
    QTest::newRow("a word, not a path") << u"anna"_s << u"hello anna"_s << u"hello anna"_s;
    // The dot must match only a dot. As pattern syntax it would also accept "aXb+c".
    QTest::newRow("regex characters") << u"a.b+c"_s << u"/x/a.b+c/y /x/aXb+c"_s << u"/x/~/y /x/aXb+c"_s;
    // Without a login name the rule is off, and "anna" under /srv is a folder like any other.
    QTest::newRow("no login name") << QString() << u"/srv/anna/x"_s << u"/srv/anna/x"_s;
}

void TestScrub::loginName()
{
    QFETCH(QString, login);
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    // This home occurs in none of the rows, nor does any known root, so each cut seen here comes
    // from the login name alone.
    const Scrub scrub(u"/home/someone"_s, login);
    QCOMPARE(scrub.text(text), scrubbed);
    QCOMPARE(scrub.text(scrubbed), scrubbed);
}

// Fills the fields with a mix of private, harmless and absent values, then compares with a copy in
// which only the intended changes were made. A field the copy does not touch, such as the release
// or the contexts, must therefore come through unchanged.
void TestScrub::event()
{
    CrashEvent event;
    event.eventId = u"0123456789abcdef0123456789abcdef"_s;
    event.release = u"varnfenn@1.0"_s;
    event.level = u"fatal"_s;
    event.serverName = u"annas-laptop"_s;
    event.user = QJsonObject{{u"username"_s, u"anna"_s}};
    event.request = QJsonObject{{u"url"_s, u"https://x/y"_s}};
    event.extra = QJsonObject{{u"k"_s, u"v"_s}};
    event.tags = QJsonObject{{u"t"_s, u"v"_s}};
    event.contexts = QJsonObject{{u"os"_s, QJsonObject{{u"name"_s, u"Linux"_s}}}};
    // One image in a home, one without a name and one from the system: only the first may change,
    // and the missing name must stay missing.
    event.debugImages = QList<CrashEvent::Image>{{u"/home/anna/bin/varnfenn"_s, 0x1000, 0x2000},
                                                 {std::nullopt, 0x5000, 0x10},
                                                 {u"/usr/lib/libc.so.6"_s, 0x9000, 0x100}};
    const CrashEvent::Frame inHome{u"f()"_s, u"/home/anna/bin/varnfenn"_s, u"/Users/anna/src/f.cpp"_s, 3, 0x1010,
                                   0x1000};
    // A frame with nothing but an address must come out the same, with no empty texts filled in.
    const CrashEvent::Frame bare{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0x20, std::nullopt};
    // The second thread's name is a path on purpose, as is the first exception's module below:
    // both are expected back uncut.
    event.threads = {CrashEvent::Thread{1, u"main"_s, true, true, CrashEvent::Stacktrace{{inHome, bare}}},
                     CrashEvent::Thread{2, u"/home/anna/worker"_s, false, false, std::nullopt}};
    CrashEvent::Exception thrown{u"std::runtime_error"_s, u"cannot open \"/Volumes/Gig/x\""_s, u"/home/anna/m"_s,
                                 u"terminate"_s, std::nullopt, std::nullopt, CrashEvent::Stacktrace{{inHome}}};
    CrashEvent::Exception valueless{u"SIGSEGV"_s, std::nullopt, std::nullopt, u"signalhandler"_s, 11, 1,
                                    std::nullopt};
    event.exceptions = {thrown, valueless};
    event.message = CrashEvent::Message{u"opened /home/anna/a"_s, u"opened %s"_s, {u"/home/anna/a"_s}};

    CrashEvent expected = event;
    // These five are dropped whole instead of being searched for names, so even the harmless tag
    // and extra value disappear.
    expected.serverName.reset();
    expected.user.reset();
    expected.request.reset();
    expected.extra.reset();
    expected.tags.reset();
    expected.debugImages = QList<CrashEvent::Image>{{u"/home/~/bin/varnfenn"_s, 0x1000, 0x2000},
                                                    {std::nullopt, 0x5000, 0x10},
                                                    {u"/usr/lib/libc.so.6"_s, 0x9000, 0x100}};
    const CrashEvent::Frame cut{u"f()"_s, u"/home/~/bin/varnfenn"_s, u"/Users/~/src/f.cpp"_s, 3, 0x1010, 0x1000};
    expected.threads[0].stacktrace = CrashEvent::Stacktrace{{cut, bare}};
    // Thread names, exception types and modules are not the scrub's business.
    expected.exceptions[0].stacktrace = CrashEvent::Stacktrace{{cut}};
    expected.exceptions[0].value = u"cannot open \"/Volumes/~/x\""_s;
    // An exception without a value comes out with an empty one. That is not the same as an absent
    // value, so a reset here would make the comparison fail.
    expected.exceptions[1].value = QString();
    // Only the formatted text survives. The parameters repeat the raw path, so keeping them would
    // undo the cut made in the text.
    expected.message = CrashEvent::Message{u"opened /home/~/a"_s, std::nullopt, {}};

    const Scrub scrub;
    scrub.event(event);
    QCOMPARE(event.toJson(), expected.toJson());
    QVERIFY(event == expected);
    // A second pass also has to cope with the fields the first one removed, and must change
    // nothing more.
    scrub.event(event);
    QVERIFY(event == expected);
}

void TestScrub::messageKeepsOnlyScrubbedText()
{
    CrashEvent event;
    event.message = CrashEvent::Message{u"Couldn't open /Users/anna/set and /home/anna/x"_s, u"Couldn't open %s and %s"_s,
                                        {u"/Users/anna/set"_s, u"/home/anna/x"_s}};
    Scrub().event(event);
    const QJsonObject json = event.toJson();
    // Comparing the whole object, not just its "formatted" key, makes the test fail if the
    // template or the parameters are written as well.
    QCOMPARE(json[u"logentry"_s].toObject(),
             QJsonObject({{u"formatted"_s, u"Couldn't open /Users/~/set and /home/~/x"_s}}));
    QVERIFY(!json.contains(u"message"_s));
}

// Scrubbing cuts names out of texts and never drops what makes the report
// (the fields it drops on purpose, like tags and a message's parameters, aside):
// an event with nothing private comes out as it went in, and one where every
// text is private keeps every exception, thread, frame, image and its message.
void TestScrub::neverDropsAnEvent()
{
    // Puts the same path into each text the scrub is expected to cut: the message, both path
    // fields of a frame, the exception's value and the image. Fields that the scrub drops must
    // stay unset here, the message's template and parameters included, or the harmless event could
    // not come out equal.
    const auto eventWith = [](const QString& path) {
        CrashEvent event = CrashEvent::make(u"fatal"_s);
        event.release = u"varnfenn@1.0.0"_s;
        event.message = CrashEvent::Message{path, std::nullopt, {}};
        const CrashEvent::Frame frame{u"main"_s, path, path, 12, 0x1000, 0x400};
        const CrashEvent::Stacktrace stack{{frame, frame}};
        // (Thread names and modules are not the scrub's business; see event().)
        event.exceptions = {{u"SIGSEGV"_s, path, u"varnfenn"_s, u"signalhandler"_s, 11, 1, stack}};
        event.threads = {{1, u"main"_s, true, true, stack}, {2, u"worker"_s, false, false, std::nullopt}};
        event.debugImages = QList<CrashEvent::Image>{{path, 0x400, 0x1000}};
        return event;
    };
    const Scrub scrub(u"/home/anna"_s);

    const CrashEvent plain = eventWith(u"/opt/varnfenn/lib/libQt6Core.so.6"_s);
    // The scrub works in place, so it gets a copy and the original stays for the comparison.
    CrashEvent scrubbed = plain;
    // The call operator must return the very event it was given, not a copy, hence the comparison
    // of addresses.
    QCOMPARE(&scrub(scrubbed), &scrubbed);
    QCOMPARE(scrubbed, plain);

    CrashEvent personal = eventWith(u"/home/anna/Music/set.orvane"_s);
    scrub(personal);
    // Searching the whole serialised event also catches a leak in a field that no check below
    // names. It relies on the other sample texts not containing "anna" themselves.
    QVERIFY(!QJsonDocument(personal.toJson()).toJson().contains("anna"));
    QCOMPARE(personal.message->formatted, u"/home/~/Music/set.orvane"_s);
    // Sizes are checked before elements are indexed: a failed QCOMPARE returns at once, so a
    // dropped exception is reported here and its missing frames are not read.
    QCOMPARE(personal.exceptions.size(), 1);
    QCOMPARE(personal.exceptions[0].stacktrace->frames.size(), 2);
    QCOMPARE(personal.threads.size(), 2);
    QCOMPARE(personal.threads[0].stacktrace->frames.size(), 2);
    QCOMPARE(personal.debugImages->size(), 1);
    // What is not private in a frame must outlast the cut of its paths, or the report could no
    // longer point to the place of the crash.
    QCOMPARE(personal.exceptions[0].stacktrace->frames[0].function, std::optional<QString>(u"main"_s));
    QCOMPARE(personal.exceptions[0].stacktrace->frames[0].lineno, std::optional<int>(12));
}

VF_TEST_GUILESS_MAIN(TestScrub)
#include "TestScrub.moc"
