#pragma once

// The kinds of storage request; the value selects method, object name and headers.
enum S3OperationType : int {
    S3GetContents = 0, // GET a content object
    S3PutContents = 1, // PUT a content or thumbnail (public-read)
    S3HeadContents = 2, // HEAD a content object
    S3HeadDatabase = 3, // HEAD a database object
    S3ListContents = 4, // GET "/?prefix=contents"
    S3GetDatabase = 5, // GET a database object
    S3PutDatabase = 6, // PUT a database (private)
    S3Delete = 7, // DELETE the object path given
    S3CopyContents = 8, // copy a temporary content object to its final name (public-read)
    S3CopyDatabase = 9, // copy a temporary database object to its final name (private)
    S3CopyDatabaseBackup = 10, // copy the database object to a backup name (private)
    S3HeadReadingState = 11, // HEAD the account's reading-state object
    S3GetReadingState = 12, // GET the account's reading-state object
    S3PutReadingState = 13, // PUT a reading state (private)
    S3CopyReadingState = 14, // copy a temporary reading-state object to its final name (private)
};
