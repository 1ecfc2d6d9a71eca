#pragma once

class QApplication;

// Makes every text the learner reads Chinese, Qt's own too (file dialog,
// message box buttons), whatever the system's language, and picks the
// program's Song-style typeface from the fonts installed.
void setUpChineseUi(QApplication& app);
