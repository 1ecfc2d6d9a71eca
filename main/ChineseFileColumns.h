#pragma once

#include <QIdentityProxyModel>

// The file dialog's list, wholly in Chinese: Qt's own file list names a
// folder "Folder" and an unknown type "xyz File", and shows sizes in KiB and
// dates with English month names, whatever the translation loaded. This
// model stands between the dialog and its file system model and gives those
// columns in Chinese: "文件夹", "xyz 文件", "1.4 KB", "2026/12/13 9:05".
class ChineseFileColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A file's size as the list shows it.
    static QString sizeText(qint64 bytes);
};
