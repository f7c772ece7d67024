/*
 * Drives the progress tracker alone, with no app state behind it, and reads the results back
 * through its getters. Two tests follow an upload, one from arming through record and file counts
 * to its end and the next arming, the other across a change of book id. The third covers the
 * separate display of work on this device.
 */
#include <gtest/gtest.h>

#include "state/transfer/transfer_progress.h"

namespace voma {
namespace {

TEST(TransferProgress, AnUploadKeepsItsLastStageAndFileCountsOnceEnded) {
  int notified = 0;
  TransferProgress progress([&] { ++notified; });
  progress.endUpload();
  EXPECT_EQ(notified, 0) << "ending no upload tells nobody";

  progress.armUpload("b1");
  progress.noteUploadRecords(3, 10);
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::records);
  // With 3 of 10 sent the stage stayed at records; sending the last record is what moves it on.
  progress.noteUploadRecords(10, 10);
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::confirming);
  progress.noteUploadStage("other-book", BookUploadStage::finalizing);
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::confirming) << "another book's stage is not this upload's";
  progress.noteUploadFiles("b1", 6, 10);
  // Adds one to the 6 noted just above, which gives the 7 expected after the end.
  progress.countUploadedFile("b1");
  progress.endUpload();

  EXPECT_FALSE(progress.uploadBookId());
  EXPECT_FALSE(progress.uploadRecordsDone());
  EXPECT_FALSE(progress.uploadRecordsTotal());
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::attachments);
  EXPECT_EQ(progress.uploadFilesDone(), 7);
  EXPECT_EQ(progress.uploadFileTotal(), 10);

  // Arming is what wipes the leftovers of the previous upload, not ending it.
  progress.armUpload("b2");
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::records);
  EXPECT_EQ(progress.uploadFilesDone(), 0);
  EXPECT_EQ(progress.uploadRecordsDone(), 0);
}

TEST(TransferProgress, AnUploadFollowsItsBookToAFreshId) {
  TransferProgress progress;
  progress.armUpload("old");
  progress.retargetUpload("new");
  // This note would be dropped if the tracker still held "old", so the count of 1 shows the new id
  // took hold.
  progress.noteUploadFiles("new", 1, 2);
  EXPECT_EQ(progress.uploadBookId(), "new");
  EXPECT_EQ(progress.uploadFilesDone(), 1);
}

TEST(TransferProgress, WorkProgressComesOnlyWithADoneCount) {
  TransferProgress progress;
  progress.noteBookWork(BookWorkStage::checkingAttachments);
  EXPECT_EQ(progress.bookWorkStage(), BookWorkStage::checkingAttachments);
  EXPECT_FALSE(progress.bookWorkProgress());
  progress.noteBookWork(BookWorkStage::saving, 4, 9);
  EXPECT_EQ(progress.bookWorkProgress(), (ProgressPair{4, 9}));
  // Without a stage the 5 of 9 is dropped as well.
  progress.noteBookWork(std::nullopt, 5, 9);
  EXPECT_FALSE(progress.bookWorkStage());
  EXPECT_FALSE(progress.bookWorkProgress());
}

}  // namespace
}  // namespace voma
