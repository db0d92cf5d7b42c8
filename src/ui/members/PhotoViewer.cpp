/*
 * Loads a picture file into a label while the viewer is built and records whether it loaded.
 * showPhoto builds the viewer, warns with the path when nothing loaded, and otherwise shows it
 * modally.
 */
#include "PhotoViewer.h"

#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QVBoxLayout>

namespace norvex {

PhotoViewer::PhotoViewer(AppContext&, const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName("frmVP");
    setWindowTitle(QStringLiteral("查看照片"));
    Pic = new QLabel(this);
    Pic->setObjectName("Pic");
    Pic->setAlignment(Qt::AlignCenter);
    Pic->setMinimumSize(320, 240);
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);

    auto* buttons = buttonRow({cmdOK});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pic, 1);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Loaded here, before any exec, so showPhoto can check hasPicture and never open an empty
    // window.
    hasPicture_ = loadPicture(path);
}

bool PhotoViewer::loadPicture(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        Pic->clear();
        return false;
    }
    Pic->setPixmap(QPixmap::fromImage(image));
    return true;
}

void PhotoViewer::showPhoto(AppContext& ctx, QWidget* parent, const QString& path) {
    PhotoViewer viewer(ctx, path, parent);
    if (!viewer.hasPicture()) {
        ctx.prompter().warn(parent, QStringLiteral("照片文件不存在或无法打开：") + path);
        return;
    }
    viewer.exec();
}

} // namespace norvex
