// Re-encrypts the store with a new key. The current key comes from NORVEX_STORE_KEY (or the
// delivered key); the new one is read twice from the terminal, without echo.
#include "core/store/DataFolder.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreKey.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The prompt goes to standard error, leaving standard output clean. Typing is hidden only when
// standard input is a terminal whose settings could be read; piped input is read as it comes, with
// echo untouched.
std::string readHidden(const char* prompt) {
    std::cerr << prompt << std::flush;
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    // The saved settings are restored before returning. The newline is printed because the user's
    // Enter was not echoed.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << '\n';
    }
    return line;
}

} // namespace

int main(int argc, char* argv[]) {
    umask(077); // the rollback journal written while re-encrypting stays private
    QCoreApplication app(argc, argv);
    const QString folder = norvex::dataFolder();
    const QString path = folder + "/" + norvex::kStoreFileName;
    if (!QFileInfo::exists(path)) {
        std::cerr << "没有找到存储文件：" << path.toStdString() << '\n';
        return 1;
    }
    // The folder lock is taken before any key is asked for, so a running program or second command
    // is refused without prompting. Every outcome other than Acquired exits 1 with the store
    // untouched.
    norvex::InstanceLock lock(folder);
    switch (lock.acquire()) {
    case norvex::InstanceLock::Outcome::Acquired:
        break;
    case norvex::InstanceLock::Outcome::HeldByAnotherCopy:
        std::cerr << "Norvex会员管理系统正在运行，请先退出程序。\n";
        return 1;
    case norvex::InstanceLock::Outcome::FolderNotWritable:
        std::cerr << "数据文件夹不能写入（只读、没有写入权限或磁盘已满），未做更改："
                  << folder.toStdString() << '\n';
        return 1;
    }
    std::cerr << "新密钥至少 " << norvex::kMinStoreKeyLength << " 个字符。\n";
    const std::string first = readHidden("新密钥：");
    // An empty problem text means the key is acceptable. The check runs on the first entry, so a
    // rejected key is never typed twice.
    const QString problem = norvex::newStoreKeyProblem(QString::fromStdString(first));
    if (!problem.isEmpty()) {
        std::cerr << problem.toStdString() << "未做更改。\n";
        return 1;
    }
    const std::string second = readHidden("再次输入新密钥：");
    if (first != second) {
        std::cerr << "两次输入的新密钥不一致，未做更改。\n";
        return 1;
    }
    try {
        // Opens the store with the current key and re-encrypts it in place. A StoreError from
        // either step exits 1, and the success message is not printed.
        auto db = norvex::Database::open(path, norvex::storeKey());
        db->rekey(QByteArray::fromStdString(first));
    } catch (const norvex::StoreError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cerr << "密钥已更换。启动程序前请把 NORVEX_STORE_KEY 设为新密钥。\n";
    return 0;
}
