#include "viewer/MyVellumViewController.h"

#include <QDebug>
#include <QPdfDocument>
#include <QPdfPageNavigator>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfFile.h"
#include "viewer/VellumView.h"
#include "QNPdfLib/XrefEntry.h"
#include "ui_VellumView.h"
#include "common/WebLibVocabulary.h"

MyVellumViewController::MyVellumViewController(QObject* parent)
    : QObject(parent),
      m_document(std::make_unique<QPdfDocument>()),
      m_ui(std::make_unique<Ui::VellumViewForm>()),
      m_view(new QWidget)
{
    m_ui->setupUi(m_view);
    m_ui->vellumview->setDocument(m_document.get());
}

MyVellumViewController::~MyVellumViewController()
{
    if (m_view) {
        // A view in full screen is a window of its own: back into the form, which deletes it.
        m_ui->vellumview->fullScreenDisable();
        m_ui->vellumview->setDocument(nullptr);
    }
    delete m_view.data();
    clear();
}

VellumView* MyVellumViewController::GetVellumView() const
{
    return m_view ? m_ui->vellumview : nullptr;
}

void MyVellumViewController::ShowPDF(int fileType, const QString& downloadId)
{
    clear();
    const auto type = static_cast<ContentsType>(fileType);
    if (type == ContentsType::Pdf)
        m_document->load(m_fileName); // a failure leaves the document, and the view, empty
    else if (carriesContentsId(type))
        loadMapped();
    if (VellumView* view = GetVellumView()) {
        view->pageNavigator()->jump(0, QPointF(), 0);
        view->setZoomMode(VellumView::ZoomMode::FitInView);
    }
    if (m_document->status() != QPdfDocument::Status::Ready)
        qWarning().noquote() << "cannot show the content" << downloadId << "from" << m_fileName;
}

void MyVellumViewController::loadMapped()
{
    auto file = std::make_unique<QNPdfLib::PdfFile>();
    try {
        file->open(m_fileName.toStdString(), QNPdfLib::DataProviderMemoryMapFile);
    } catch (const QNPdfLib::Exception& error) {
        qWarning().noquote() << error.what();
        return; // not a PDF the library can read: the view stays empty
    }
    const auto [start, length] = file->getMemoryMapFileInfo();
    m_pdfFile = std::move(file);
    // The document reads the mapped pages themselves: no copy of the file is made.
    m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(start), static_cast<qsizetype>(length));
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
}

void MyVellumViewController::clear()
{
    m_document->close();
    m_buffer.close();
    m_buffer.setBuffer(nullptr);
    m_bytes.clear();
    m_pdfFile.reset();
}
