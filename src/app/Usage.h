#pragma once

#include <QList>
#include <QString>

// The options the program takes, as --help, the manual page and the shell
// completion name them.
namespace Usage {

struct Option {
    QString name;  // "--install="
    QString value; // what follows a prefix option ("ID"); empty for the others
    QString line;  // what it does, in one line
};

// Every option, in the order --help lists them.
const QList<Option>& options();

// The text of --help: a usage line, then one line per option.
QString text();

} // namespace Usage
