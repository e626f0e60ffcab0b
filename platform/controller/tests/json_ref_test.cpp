/*
 * Parses small JSON literals and reads them through kemra::JsonRef to pin what a read gives when a
 * value is absent, null or of another type. A lookup that finds nothing still yields a reference,
 * so at() calls can be chained and the outcome is settled at the final conversion. That conversion
 * falls back for absent or null values and throws Json::LogicError for incompatible ones.
 */
#include <gtest/gtest.h>

#include "kemra/json.h"

namespace {

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; after a parse
    // error the caller still gets whatever v holds.
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
    return v;
}

TEST(JsonRef, AbsentAndNullGiveTheFallback) {
    kemra::JsonRef doc(parse(R"({"a": null, "n": 5})"));
    bool ok = true;
    EXPECT_EQ(doc.at("missing").toInt(7, &ok), 7);
    EXPECT_FALSE(ok);
    EXPECT_EQ(doc.at("a").toString("x", &ok), "x");
    EXPECT_FALSE(ok);
    EXPECT_EQ(doc.at("n").toInt(0, &ok), 5);
    EXPECT_TRUE(ok);
    // exists() tells the two fallback cases apart: a key holding null exists, a missing key does
    // not.
    EXPECT_FALSE(doc.at("missing").exists());
    EXPECT_TRUE(doc.at("a").exists());
}

TEST(JsonRef, IncompatibleTypesThrow) {
    kemra::JsonRef doc(parse(R"({"s": "text", "o": {}, "big": 1e20, "arr": [1]})"));
    EXPECT_THROW(doc.at("s").toInt(), Json::LogicError);
    EXPECT_THROW(doc.at("o").toDouble(), Json::LogicError);
    // 1e20 is a number, but far outside the range of int, so it throws instead of being clipped.
    EXPECT_THROW(doc.at("big").toInt(), Json::LogicError);
    EXPECT_THROW(doc.at("arr").toString(), Json::LogicError);
    EXPECT_THROW(doc.at("s").toBool(), Json::LogicError);
}

TEST(JsonRef, NavigatesObjectsAndArrays) {
    kemra::JsonRef doc(parse(R"({"list": [10, 20, {"k": true}], "o": {"b": 1, "a": 2}})"));
    EXPECT_TRUE(doc.has("list"));
    EXPECT_FALSE(doc.at("list").has("k"));
    EXPECT_EQ(doc.at("list").arraySize(), 3);
    EXPECT_EQ(doc.at("list").at(1).toInt(), 20);
    EXPECT_TRUE(doc.at("list").at(2).at("k").toBool());
    EXPECT_FALSE(doc.at("list").at(3).exists());
    EXPECT_FALSE(doc.at("list").at(-1).exists());
    // arraySize() is 0 for an object, while size() counts its two members.
    EXPECT_EQ(doc.at("o").arraySize(), 0);
    EXPECT_EQ(doc.at("o").size(), 2);
    EXPECT_EQ(doc.at("o").objectKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(doc.at("nope", true), Json::LogicError);
    bool found = true;
    doc.at("nope", false, &found);
    EXPECT_FALSE(found);
}

TEST(JsonRef, ChildKeepsOwnedDocumentAlive) {
    kemra::JsonRef child;
    {
        kemra::JsonRef doc(parse(R"({"deep": {"v": "kept"}})"));
        child = doc.at("deep").at("v");
    }
    EXPECT_EQ(child.toString(), "kept");
}

TEST(JsonRef, PrintsCompactJson) {
    kemra::JsonRef doc(parse(R"({"a": [1, 2]})"));
    std::ostringstream os;
    os << doc << " " << doc.at("x");
    EXPECT_EQ(os.str(), R"({"a":[1,2]} <absent>)");
}

}  // namespace
