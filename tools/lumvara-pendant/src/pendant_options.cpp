/*
 * Walks the arguments once from left to right and fills PendantOptions, stopping at the first
 * error or at a help request. Options with a value fetch it through takeValue, which moves the
 * shared index; sizes and languages are then checked. Values are stored as they are met, so a
 * repeated option keeps its last value and a failed parse may leave earlier ones set.
 */
#include "pendant_options.h"

#include <QRegularExpression>

namespace {

// Leaves i on the value, so the caller's loop goes on with the argument after it. The value is
// taken whatever it looks like: in --size --lang the size is "--lang", which parseSize then
// refuses.
bool takeValue(const QStringList& args, int& i, QString& value, QString& error) {
    if (i + 1 >= args.size()) {
        error = args.at(i) + QStringLiteral(" needs a value");
        return false;
    }
    value = args.at(++i);
    return true;
}

// False with the reason.
bool parseSize(const QString& text, QSize& size, QString& error) {
    // Three or four digits a side keep toInt far from overflow. 99x600 fails here with the format
    // message, while 640x480 matches and is refused below as too small.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$")).match(text);
    const QSize smallest = smallestPendantSize();
    if (!match.hasMatch()) {
        error = QStringLiteral("--size is WIDTHxHEIGHT, for example 1024x768 (got %1)").arg(text);
        return false;
    }
    const QSize asked(match.captured(1).toInt(), match.captured(2).toInt());
    // Either side alone is enough to refuse: 1024x500 is wide enough but too low.
    if (asked.width() < smallest.width() || asked.height() < smallest.height()) {
        error = QStringLiteral("--size %1 is too small: the pages are laid out for at least %2x%3")
                    .arg(text)
                    .arg(smallest.width())
                    .arg(smallest.height());
        return false;
    }
    // Written only after both checks, so a refused size leaves the caller's value alone.
    size = asked;
    return true;
}

}  // namespace

bool parsePendantOptions(const QStringList& args, PendantOptions& options, QString& error,
                         bool& help) {
    help = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        QString value;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // Later arguments are not looked at, but an error before this one has already ended
            // the parse.
            help = true;
            return true;
        }
        if (arg == QLatin1String("--size")) {
            if (!takeValue(args, i, value, error)) {
                return false;
            }
            if (!parseSize(value, options.size, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--controller")) {
            if (!takeValue(args, i, options.controller, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--lang")) {
            if (!takeValue(args, i, options.language, error)) {
                return false;
            }
            // "en" is stored as given, not turned into the empty default.
            if (options.language != QLatin1String("zh_CN") &&
                options.language != QLatin1String("en")) {
                error = QStringLiteral("--lang is zh_CN or en (got %1)").arg(options.language);
                return false;
            }
        } else if (arg == QLatin1String("--screenshot")) {
            if (!takeValue(args, i, options.screenshotDir, error)) {
                return false;
            }
        } else {
            error = QStringLiteral("unknown argument %1").arg(arg);
            return false;
        }
    }
    return true;
}

QString pendantUsage() {
    return QStringLiteral(
        "usage: lumvara-pendant [options]\n\n"
        "options:\n"
        "  --controller ENDPOINT  the controller to link to: a socket path or 127.0.0.1:PORT\n"
        "                         (default: start lumvara-sim serve on a fresh data folder\n"
        "                         set up from examples/setup.json)\n"
        "  --size WxH             the window size (default 1024x768, at least 800x600)\n"
        "  --lang zh_CN           the Chinese translation\n"
        "  --screenshot DIR       render the pages and editors to PNG files in DIR and exit\n"
        "  -h, --help             this text\n");
}
