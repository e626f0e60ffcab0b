#pragma once

#include <QString>

// The recognition patterns of the welding instructions: each one takes exactly the lines the
// controller reads and runs for its instruction (blanks, signs, leading zeros, hexadecimal
// integers and a trailing comment included) and no line the controller refuses when it loads
// the program.
namespace lumva::pattern {

// An instruction without arguments: "Name;" or "Name();".
QString noArguments(const QString& name);
// A whole line calling `name` with arguments matching `arguments`.
QString call(const QString& name, const QString& arguments);
// An integer argument of lowest ... highest, in every form the controller takes for an int.
QString integerIn(qint64 lowest, qint64 highest);
// A quoted text that is not empty; the text is captured.
QString quotedName();
// The arguments of LaserOn: a quoted data set, optionally a wait (negative: a path weld)
// written in decimal digits, as the checker wants it.
QString laserOnArguments();
// The arguments of LsParaSet: a quoted data set, optionally a ramp the controller runs.
QString paraSetArguments();
// A point argument: a name, or a point moved by Offs or RelTool, nested to any depth. Refers
// to the group that pointDefinition() defines.
QString point();
QString pointDefinition();
// A run angle of -359 to 3600 degrees.
QString runAngle();
// A name as the controller reads it: a letter or '_', then letters, digits and '_'.
QString name();

}  // namespace lumva::pattern
