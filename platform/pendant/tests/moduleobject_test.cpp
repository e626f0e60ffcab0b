/*
 * Exercises the dotted-key node tree behind kemra::m(), its JSON import and export, and the log
 * writer. The tree cases share one global tree that the fixture empties before and after each of
 * them, so a node pointer must not be kept beyond its case. Expected JSON comes from text through
 * parse(), and ChangeRecorder collects signals so that a case can check their number, order and
 * arguments. The log case runs outside the fixture and sets, then restores, the process-wide log
 * root itself.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemra/qflog.h"

using kemra::ModuleObject;

namespace {

struct Change {
    QVariant value;
    QVariant previous;
    QObject* sender;
};

// Collects the changed signals of one node.
struct ChangeRecorder {
    // The lambda captures this and the connection has no context object, so the node must not emit
    // once the recorder is gone, and the recorder must stay at one address while connected.
    explicit ChangeRecorder(ModuleObject* node) {
        QObject::connect(node, &ModuleObject::changed, [this](QVariant v, QVariant p, QObject* s) {
            changes.push_back({v, p, s});
        });
    }
    std::vector<Change> changes;
};

// Malformed text gives a null document, which is not an array, so the result is {} and not an
// error. A typo in a literal therefore shows up as a mismatch against an empty object.
QJsonValue parse(const char* text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

class ModuleObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { kemra::m()->reset(); }
    void TearDown() override { kemra::m()->reset(); }
};

TEST_F(ModuleObjectTest, MissingKeyGivesTheEmptyPlaceholderThatIgnoresWrites) {
    ModuleObject* missing = kemra::m("tarnel.r.power");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isEmptyMobj());
    EXPECT_EQ(missing->getString("off"), "off");
    EXPECT_FALSE(missing->set(nullptr, QVariant("on")));
    EXPECT_FALSE(missing->set(nullptr, "x", 1));
    // On a real node the true flag would add the child; here it has to be ignored.
    EXPECT_TRUE(missing->c("child", true)->isEmptyMobj());
    EXPECT_EQ(missing->cmobjCount(), 0);
    EXPECT_TRUE(kemra::m("tarnel.r.power")->isEmptyMobj())
        << "a write to the placeholder made a node";
    EXPECT_TRUE(kemra::m("")->isEmptyMobj());
}

TEST_F(ModuleObjectTest, RegistCreatesNodesFoundByDottedKeyAndRelativePaths) {
    ModuleObject* power = kemra::m()->regist(nullptr, "tarnel.r.power");
    EXPECT_FALSE(power->isEmptyMobj());
    EXPECT_EQ(power->name(), "power");
    EXPECT_EQ(kemra::m("tarnel.r.power"), power);
    EXPECT_EQ(kemra::m()->regist(nullptr, "tarnel.r.power"), power) << "regist keeps nodes";

    ModuleObject* r = kemra::m("tarnel.r");
    EXPECT_EQ(r->r("power"), power);
    // The second argument is the node at which the lookup starts, so the short key resolves below
    // r.
    EXPECT_EQ(kemra::m("power", r), power);
    EXPECT_EQ(power->parentMobj(), r);
    // Without the flag c() only looks. The next call passes true and adds the child, which brings
    // the count to 2.
    EXPECT_TRUE(r->c("mode")->isEmptyMobj());
    ModuleObject* mode = r->c("mode", true);
    EXPECT_EQ(r->cmobjCount(), 2);
    // Index order is the order of creation: power came first, mode second, and an index past the
    // end gives the placeholder.
    EXPECT_EQ(r->c(0), power);
    EXPECT_EQ(r->c(1), mode);
    EXPECT_TRUE(r->c(2)->isEmptyMobj());
    EXPECT_TRUE(r->hasCmobj("mode"));
    // By default the text is taken as the name of a direct child, so a dotted path is not found.
    // With true it is followed down the tree.
    EXPECT_FALSE(kemra::m("tarnel")->hasCmobj("r.mode"));
    EXPECT_TRUE(kemra::m("tarnel")->hasCmobj("r.mode", true));
    // The recursive list counts descendants at every depth: r, power and mode.
    EXPECT_EQ(kemra::m("tarnel")->cmobjs(true).size(), 3);
    EXPECT_EQ(kemra::mName("kemra", "venkit", "Lumvara"), "kemra.venkit.Lumvara");
    EXPECT_EQ(kemra::mName("tarnel.msg", "_"), "tarnel.msg._");
}

TEST_F(ModuleObjectTest, ReadsGiveTheDefaultWhileUnsetOrNotConvertible) {
    ModuleObject* node = kemra::m()->regist(nullptr, "a");
    EXPECT_EQ(node->getString("d"), "d");
    EXPECT_EQ(node->getInt(7), 7);
    EXPECT_DOUBLE_EQ(node->getDouble(1.5), 1.5);
    EXPECT_TRUE(node->getBool(true));
    EXPECT_EQ(node->get(QVariant(3)), QVariant(3));
    node->set(nullptr, QVariant("text"));
    // A stored value that cannot become an int counts like no value at all, so the caller's 7
    // comes back and not 0.
    EXPECT_EQ(node->getInt(7), 7);
    node->set(nullptr, QVariant(42));
    EXPECT_EQ(node->getString(), "42");
    EXPECT_EQ(node->getInt(), 42);
    EXPECT_DOUBLE_EQ(node->getDouble(), 42.0);
    EXPECT_TRUE(node->getBool());
}

TEST_F(ModuleObjectTest, WritesEmitChangedWithNewOldValueAndSender) {
    ModuleObject* state = kemra::m()->regist(nullptr, "tarnel.r.state");
    ChangeRecorder rec(state);
    QObject sender;
    state->set(&sender, QVariant("program"));
    state->set(nullptr, QVariant("program"));
    // The last argument false stores "idle" without a signal. Of the four steps here only the two
    // "program" writes and trigger() notify, which gives the 3 records below.
    kemra::m("tarnel.r")->set(nullptr, "state", "idle", false);
    state->trigger();
    ASSERT_EQ(rec.changes.size(), 3u);
    EXPECT_EQ(rec.changes[0].value, QVariant("program"));
    EXPECT_FALSE(rec.changes[0].previous.isValid());
    EXPECT_EQ(rec.changes[0].sender, &sender);
    EXPECT_EQ(rec.changes[1].previous, QVariant("program")) << "equal values still notify";
    EXPECT_EQ(rec.changes[2].value, QVariant("idle")) << "trigger repeats the current value";
    // By the time of trigger() "idle" is already stored, so the same value is passed as new and as
    // old.
    EXPECT_EQ(rec.changes[2].previous, QVariant("idle"));
    EXPECT_EQ(rec.changes[2].sender, nullptr);
}

TEST_F(ModuleObjectTest, KeyedWriteCreatesThePathAndAnnouncesTheKey) {
    ModuleObject* factory = kemra::m()->regist(nullptr, "factory");
    QStringList keys;
    QObject::connect(factory, &ModuleObject::keyChanged, [&](QString key, QVariant, QObject* s) {
        // The "!" marks signals whose sender is the factory node, which shows that the sender
        // argument is passed on unchanged.
        keys << key + (s == factory ? "!" : "");
    });
    // An invalid value still creates the child and announces its key, so a key alone can serve as
    // the message.
    EXPECT_TRUE(factory->set(factory, "Lumvara", QVariant(), true));
    factory->set(nullptr, "value.[0][0][0].x", 1.5);
    EXPECT_EQ(keys, QStringList({"Lumvara!", "value.[0][0][0].x"}));
    // Only dots split a path: "value.[0][0][0].x" becomes "value", "[0][0][0]" and "x", and the
    // bracket group stays one child name.
    EXPECT_DOUBLE_EQ(factory->r("value.[0][0][0].x")->getDouble(), 1.5);
    EXPECT_EQ(factory->r("value")->c(0)->name(), "[0][0][0]");
}

TEST_F(ModuleObjectTest, JsonExportImportRoundTrip) {
    const QJsonValue doc =
        parse(R"({"name":"P1","pers":true,"id":3,"value":{"pose":{"x":1.5,"y":-2}},)"
              R"("list":[{"nav":"a"},{"nav":"b"}],"empty":[],"none":{},"text":"t"})");
    ModuleObject* node = kemra::m()->regist(nullptr, "kiremo.project.point");
    ChangeRecorder rec(node);
    ASSERT_TRUE(node->importFromJson(nullptr, doc, true, true, false));
    // The document holds both [] and {}, so a node without children must remember which of the two
    // it was for the export to match.
    EXPECT_EQ(node->exportToJson(true), doc);
    // Array elements become children named "#" plus their index, which is why "list.#1.nav"
    // reaches the second element.
    EXPECT_EQ(node->r("list")->c(1)->name(), "#1");
    EXPECT_EQ(node->r("list.#1.nav")->getString(), "b");
    EXPECT_DOUBLE_EQ(node->r("value.pose.x")->getDouble(), 1.5);
    // The import is announced once on the node, with the whole document as the value.
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(QJsonValue::fromVariant(rec.changes[0].value), doc);

    // Merge keeps what the new value does not name; replace drops it.
    node->importFromJson(nullptr, parse(R"({"text":"u"})"), false, false, false);
    EXPECT_EQ(node->r("name")->getString(), "P1");
    EXPECT_EQ(node->r("text")->getString(), "u");
    node->importFromJson(nullptr, parse(R"({"text":"v"})"), true, false, false);
    EXPECT_EQ(node->exportToJson(true), parse(R"({"text":"v"})"));
    // With false only the node's own value is exported, not its children. After the import above
    // everything sits in the child "text", so nothing is left to return.
    EXPECT_TRUE(node->exportToJson(false).isNull()) << "no own value";
    EXPECT_TRUE(kemra::m("missing")->exportToJson(true).isNull());
}

TEST_F(ModuleObjectTest, ListsOfGeneratedIdsExportAsArrays) {
    ModuleObject* list = kemra::m()->regist(nullptr, "kiremo.project.var._list");
    for (const char* name : {"a", "b", "c"}) {
        auto* entry = new ModuleObject(ModuleObject::generateId(list));
        entry->set(nullptr, "name", name);
        // Position -1 adds at the end, so the entries export in the order a, b, c.
        EXPECT_TRUE(list->insert(nullptr, entry, false, -1));
    }
    EXPECT_EQ(list->exportToJson(true), parse(R"([{"name":"a"},{"name":"b"},{"name":"c"}])"));
    EXPECT_TRUE(list->remove(nullptr, list->c(0), true));
    // Two entries remain here, so an id taken from the count would be "#2". The next id has to
    // move past those already given out.
    EXPECT_EQ(ModuleObject::generateId(list), "#3") << "ids stay unique after a removal";
    // Indexes close up after a removal, while names do not: index 0 is now the entry that was
    // second.
    EXPECT_EQ(list->c(0)->r("name")->getString(), "b");

    ModuleObject* point = list->append(nullptr, "point");
    point->append(nullptr, "rot")->setList(nullptr, {0.1, 0.2, 0.3}, true);
    EXPECT_EQ(point->exportToJson(true), parse(R"({"rot":[0.1,0.2,0.3]})"));

    list->clear(nullptr, true, false);
    EXPECT_EQ(list->cmobjCount(), 0);
    // A child whose name has the "#" form is enough to make the emptied node export as an array
    // again.
    list->set(nullptr, "#0", 4);
    EXPECT_EQ(list->exportToJson(true), parse("[4]"));
}

TEST_F(ModuleObjectTest, CopyFromDuplicatesTheTemplate) {
    ModuleObject* templ = kemra::m()->regist(nullptr, "kiremo.project.var.default");
    templ->importFromJson(nullptr, parse(R"({"name":"","value":{"a":[1,2]},"pers":false})"));
    ModuleObject entry("#0");
    // This child is missing from the template, so the comparison after copyFrom() fails if old
    // content survives the copy.
    entry.set(nullptr, "stale", 1);
    entry.copyFrom(nullptr, templ, true, false);
    EXPECT_EQ(entry.exportToJson(true), templ->exportToJson(true));
    entry.set(nullptr, "name", "v");
    EXPECT_EQ(templ->r("name")->getString("x"), "") << "the copy is deep";
}

TEST_F(ModuleObjectTest, FreeNodesAndDeletedChildrenLeaveTheTreeConsistent) {
    ModuleObject* list = kemra::m()->regist(nullptr, "l");
    auto* child = new ModuleObject("x", list);
    EXPECT_EQ(list->c("x"), child);
    // Deleting a child directly has to unlink it from its parent, or the list would keep a
    // dangling pointer.
    delete child;
    EXPECT_EQ(list->cmobjCount(), 0);
    // The root is an ancestor of the list, so inserting it there would close a loop that recursive
    // walks could not leave.
    EXPECT_FALSE(list->insert(nullptr, kemra::m()->root(), true)) << "no cycle";
    EXPECT_FALSE(list->insert(nullptr, list, true));
    ModuleObject* placeholder = kemra::m("nothing");
    EXPECT_FALSE(placeholder->insert(nullptr, new ModuleObject("y"))) << "placeholder frees it";
    new ModuleObject("z", placeholder);
    EXPECT_EQ(placeholder->cmobjCount(), 0) << "the placeholder stays empty";
    EXPECT_TRUE(placeholder->exportToJson(true).isNull());
}

TEST_F(ModuleObjectTest, WriteToJsonCreatesTheFolder) {
    QTemporaryDir dir;
    // A fresh temporary directory has no "proj" folder, so the write succeeds only if the true
    // flag makes it create one.
    const QString path = dir.filePath("proj/projectinfo.json");
    EXPECT_TRUE(kemra::ModuleManager::writeToJson(path, parse(R"({"description":"d"})"), true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("description"), "d");
    // The target folder exists here, so the failure comes from the value: a bare number is neither
    // an object nor an array and cannot form a JSON document.
    EXPECT_FALSE(kemra::ModuleManager::writeToJson(dir.filePath("x.json"), QJsonValue(1)));
}

TEST(QFLogTest, WritesOneLinePerObjectBelowTheLogRoot) {
    QTemporaryDir dir;
    kemra::setLogRoot(dir.path());
    kemra::clearLoggedLines();
    {
        // The temporary ends at the semicolon, which completes its line before the file is read
        // below. The escape sequence passed first appears in neither the file nor the stored text.
        kemra::QFLog("\33[35m", "[S|01/02 03:04:05.006]", "", "./log/venkit", "log")
            << "send : "
            << "venkit::command : " << QJsonArray{1, "a"};
    }
    { kemra::QFLog("\33[31m", "[E|t]", "sfx", "./log/venkit", "log").space() << "a" << 2; }
    const QString path = kemra::logFilePath("./log/venkit", "log");
    // The leading "./" is dropped when the directory is joined to the root, and the base name gets
    // the ending ".log".
    EXPECT_EQ(path, dir.path() + "/log/venkit/log.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "[S|01/02 03:04:05.006] send : venkit::command : QJsonArray([1,\"a\"])\n"
              "[E|t] sfx a 2\n");
    ASSERT_EQ(kemra::loggedLines().size(), 2);
    EXPECT_EQ(kemra::loggedLines().at(1).text, "[E|t] sfx a 2");
    EXPECT_EQ(kemra::loggedLines().at(1).directory, "./log/venkit");
    // The temporary directory is deleted when the case ends, so the root must not keep pointing at
    // it.
    kemra::setLogRoot(QString());
}

}  // namespace
