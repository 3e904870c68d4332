#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QPdfDocument;
class VellumView;
class QWidget;
namespace QNPdfLib {
class PdfFile;
}
namespace Ui {
class VellumViewForm;
}

// The document view controller of the built-in display ("VellumView"), one per opened content.
// It loads the content into its VellumView: a file of type 1 by its path, one of type 2 or 10
// from the bytes of the PDF library's memory map of the file, which stays mapped (never copied)
// as long as the document is shown. Main thread only.
class MyVellumViewController final : public QObject {
    Q_OBJECT
public:
    explicit MyVellumViewController(QObject* parent = nullptr);
    ~MyVellumViewController() override;

    // The controller's view (the one to put into a container) and the PDF view inside it.
    QWidget* view() const { return m_view; }
    VellumView* GetVellumView() const;
    QPdfDocument* document() const { return m_document.get(); }
    void SetFileName(const QString& path) { m_fileName = path; }
    const QString& fileName() const { return m_fileName; }

    // Loads the file named by SetFileName for the content type code. A file that cannot be
    // read as a PDF shows an empty view; this raises nothing.
    void ShowPDF(int fileType, const QString& downloadId);
    // Gives the view an empty document and lets the file go (its mapping too).
    void clear();
    // Whether the shown document is read from the memory map.
    bool isMapped() const { return m_pdfFile != nullptr; }

private:
    void loadMapped();

    QString m_fileName;
    // Declared before the document: the document reads them until it is closed.
    std::unique_ptr<QNPdfLib::PdfFile> m_pdfFile;
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
    std::unique_ptr<Ui::VellumViewForm> m_ui;
    QPointer<QWidget> m_view; // put into the window's container, which may delete it first
};
