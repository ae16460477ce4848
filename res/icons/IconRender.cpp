// Renders the program's SVG icon into the PNG files of the icon theme at build time, so that
// the pictures always follow the one drawing kept in res/icons/orvex.svg.
//   orvex-icon-render SVG OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/apps/orvex.png for each SIZE.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: orvex-icon-render SVG OUTPUT_FOLDER SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "orvex-icon-render: %s is not a usable SVG file\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int nSize = QString::fromLatin1(argv[i]).toInt();
        if (nSize <= 0) {
            std::fprintf(stderr, "orvex-icon-render: %s is not a size\n", argv[i]);
            return 2;
        }
        const QString strFolder = QStringLiteral("%1x%1/apps").arg(nSize);
        QImage image(nSize, nSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString strPath = output.filePath(strFolder + QStringLiteral("/orvex.png"));
        if (!output.mkpath(strFolder) || !image.save(strPath, "PNG")) {
            std::fprintf(stderr, "orvex-icon-render: cannot write %s\n", qPrintable(strPath));
            return 1;
        }
    }
    return 0;
}
