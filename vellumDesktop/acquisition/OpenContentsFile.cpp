/*
 * Hands the data file to a ContentsDownloader as its "Input" and runs Process; OpenFile also
 * passes on the label that Process returns.
 */
#include "acquisition/OpenContentsFile.h"

#include "acquisition/ContentsDownloader.h"

void OpenKRF(const std::string& dataFilePath, QNProgress::IControl* progress)
{
    ContentsDownloader downloader({{"Input", dataFilePath}}, progress);
    downloader.Process();
}

void OpenFile(const std::string& dataFilePath, QNProgress::IControl* progress, std::string& labelName)
{
    ContentsDownloader downloader({{"Input", dataFilePath}}, progress);
    // If Process throws, labelName keeps its old value.
    labelName = downloader.Process();
}
