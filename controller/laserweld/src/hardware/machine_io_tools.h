#pragma once
// Port and register helpers: turn one channel (type, port, bias) into calls of the runtime's
// IO access, and check configured ports. Results are the machine codes of machine_defs.h; a
// register write passes the runtime's own failure code on unchanged.

#include <string>

#include "hardware/machine_defs.h"
#include "tarnel_api/io.h"

// The plugin's one IO access object, made on first use.
tarnel_api::io::Analog& analogIO();

// Typed register access: the register's type text picks the runtime operation and the
// conversion. bias is the register index.
int writeRegisterFromUInt(const std::string& port, const unsigned& value, int bias);
int writeRegisterFromDouble(const std::string& port, const double& value, int bias);
int writeRegisterFromBool(const std::string& port, const bool& value, int bias);
int readRegisterAsDouble(const std::string& port, double* value, int bias);
int readRegisterAsUInt(const std::string& port, unsigned* value, int bias);
int readRegisterAsBool(const std::string& port, bool* value, int bias);

// Signal or register access chosen by IO type; bias is used for registers only.
int SetPortValue(const std::string& port, IOtype type, const bool& value, int bias);
int SetPortValue(const std::string& port, IOtype type, const double& value, int bias);
int SetPortValue(const std::string& port, IOtype type, const unsigned& value, int bias);
int GetPortValue(const std::string& port, const IOtype& type, double* value, int bias);
int GetPortValue(const std::string& port, const IOtype& type, bool* value, int bias);
int GetPortValue(const std::string& port, const IOtype& type, unsigned* value, int bias);

// Port checks. Failures are reported to the user log as 1003101 with the port name.
bool checkNativePort(const std::string& port, IOtype type);
void reportPortCheckError(const std::string& port, IOtype type);
bool checkPortAvailable(const std::string& port, IOtype type);
void reportRegPortConfigError(const std::string& port, const char* key);
// kind: "AO", "DO", "GO", "AI", "DI" or "GI".
bool checkRegisterCompatible(const std::string& port, const std::string& kind, bool needWritable,
                             bool report);

// Checks of a channel by its configured type (native, group or register).
bool checkOutputPort(const std::string& port, int channelType);
bool checkInputPort(const std::string& port, int channelType);
bool checkDigitalOutputPort(const std::string& port, int channelType);
bool checkDigitalInputPort(const std::string& port, int channelType);

// Read-back of a register-mapped numeric output (as "AO", else as "GO").
int getRegOutputPortAsDouble(const std::string& port, double* value, int bias);
