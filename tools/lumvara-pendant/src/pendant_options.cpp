#include "pendant_options.h"

#include <QRegularExpression>

namespace {

bool takeValue(const QStringList& args, int& i, QString& value, QString& error) {
    if (i + 1 >= args.size()) {
        error = args.at(i) + QStringLiteral(" needs a value");
        return false;
    }
    value = args.at(++i);
    return true;
}

bool parseSize(const QString& text, QSize& size) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$")).match(text);
    if (!match.hasMatch()) {
        return false;
    }
    size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return size.width() >= 320 && size.height() >= 240;
}

}  // namespace

bool parsePendantOptions(const QStringList& args, PendantOptions& options, QString& error,
                         bool& help) {
    help = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        QString value;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            help = true;
            return true;
        }
        if (arg == QLatin1String("--size")) {
            if (!takeValue(args, i, value, error)) {
                return false;
            }
            if (!parseSize(value, options.size)) {
                error =
                    QStringLiteral("--size is WIDTHxHEIGHT, at least 320x240 (got %1)").arg(value);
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
        "  --size WxH             the window size (default 1024x768)\n"
        "  --lang zh_CN           the Chinese translation\n"
        "  --screenshot DIR       render the pages and editors to PNG files in DIR and exit\n"
        "  -h, --help             this text\n");
}
