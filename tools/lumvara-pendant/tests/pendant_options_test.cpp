// The window sizes the command line accepts: none below the smallest the pages are laid out for.

#include <gtest/gtest.h>

#include <QStringList>

#include "pendant_options.h"

namespace {

struct SizeCase {
    const char* text;
    bool accepted;
    const char* reason;  // part of the refusal
};

TEST(PendantOptions, SizeIsRefusedBelowTheSmallestTheyAreLaidOutFor) {
    // The refusal texts below spell out 800x600, so a changed minimum stops the test here instead
    // of failing in several cases.
    ASSERT_EQ(smallestPendantSize(), QSize(800, 600));
    // 800x600 itself is accepted, while 799x600 and 800x599 miss by one pixel in a single
    // dimension, so width and height must both be checked.
    const SizeCase cases[] = {
        {"800x600", true, ""},
        {"1024x768", true, ""},
        {"1920x1080", true, ""},
        {"799x600", false, "too small: the pages are laid out for at least 800x600"},
        {"800x599", false, "too small: the pages are laid out for at least 800x600"},
        {"320x240", false, "too small: the pages are laid out for at least 800x600"},
        {"800", false, "--size is WIDTHxHEIGHT"},
        {"800x600x2", false, "--size is WIDTHxHEIGHT"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        PendantOptions options;
        QString error;
        // Starts as true so that the check below proves the parser cleared it, for a refused size
        // too.
        bool help = true;
        const bool parsed = parsePendantOptions(
            {QStringLiteral("--size"), QString::fromLatin1(c.text)}, options, error, help);
        EXPECT_EQ(parsed, c.accepted) << error.toStdString();
        EXPECT_FALSE(help);
        if (c.accepted) {
            // Rebuilding the text from the parsed size catches swapped dimensions: 1024x768 must
            // not come back as 768x1024.
            EXPECT_EQ(QStringLiteral("%1x%2").arg(options.size.width()).arg(options.size.height()),
                      QString::fromLatin1(c.text));
        } else {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
        }
    }
}

}  // namespace
