#pragma once

// What a caller asks PDFMetaData for.
enum MetaDataType {
    MetaDataFileID = 1, // lowercase base16 of the first string of the trailer's ID
    MetaDataContentsID = 5, // the 48 characters after "<qnns:cid>"
    MetaDataTitle = 9,
    MetaDataAuthor = 10,
    MetaDataKeywords = 11, // joined by LF
};
