// The record and file messages in English. Same ids and kinds as the other
// language; sorted by id so that lookups can search. Texts are shown exactly as
// written here (a "|" is a line break); a fatal entry gets its closing sentence
// when the message is built.
#include "shell/messages.h"

#include <iterator>

namespace nr4::shell::detail {

namespace {

// The gaps in the ids (22, 32, 44 to 100) mean that an id is not an index: recordMessage reaches
// an entry through a binary search, which can miss one put out of order. Titles go through the
// same replacement as texts. Beyond the common placeholders some texts use their own, such as
// %Decimals in 105 or %Payer, %Value and %Recipient in 115, and the caller has to supply those.
// For example, 12 with ErrorText "5" and File "PAYER" becomes "Error: (5) creating PAYER.  Press
// OK to end this application".
constexpr MessageEntry kEntries[] = {
    {1, MessageKind::Notice, "Record Retrieval Error",
     "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous window."},
    {2, MessageKind::Notice, "Access Denied", "Could not get write access to %File so trying read-only."},
    {3, MessageKind::Question, "Record Added",
     "This record has been added to the file. Do you want to add another record?"},
    {4, MessageKind::Notice, "Record Insert Error",
     "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText."},
    {5, MessageKind::Notice, "Add New Record?", "Record match not found, do you wish to add a new one?"},
    {6, MessageKind::Notice, "File Access Error", "File %File could not be closed.  Error: %ErrorText."},
    {7, MessageKind::Notice, "Record Was Not Updated", "This record was changed by another station."},
    {8, MessageKind::Notice, "Record Was Not Updated",
     "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or Ctrl+H to recall your changes."},
    {9, MessageKind::Notice, "Record Retrieval Error",
     "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access a record from the %File file."},
    {10, MessageKind::Question, "Changes will be lost!", "Are you sure you want to cancel?"},
    {11, MessageKind::Question, "Confirm Delete", "Are you sure you want to delete the highlighted record?"},
    {12, MessageKind::Fatal, "File Creation Error", "Error: (%ErrorText) creating %File."},
    {13, MessageKind::Notice, "Record was not deleted",
     "An error (%ErrorText) was experienced when deleting a record from the %File file."},
    {14, MessageKind::Notice, "Invalid Request", "This form cannot be used to delete a record"},
    {15, MessageKind::Notice, "Duplicate Key Error",
     "Adding this record creates a duplicate entry for the key: %Message"},
    {16, MessageKind::Notice, "Field contents error", "The value of %Field must be found in the %Message file."},
    {17, MessageKind::Notice, "Value Error", "The value of %Field must be in the list : %Message."},
    {18, MessageKind::Notice, "Range Error", "The value of %Field must be in range %Message."},
    {19, MessageKind::Notice, "Range Error", "The value of %Field must be lower than %Message."},
    {20, MessageKind::Notice, "Range Error", "The value of %Field must be higher than %Message."},
    {21, MessageKind::Notice, "File Load Error", "%File File Load Error.  Error: %ErrorText."},
    {23, MessageKind::Notice, "Invalid Request", "This form cannot be used to insert a record"},
    {24, MessageKind::Notice, "Transaction cancelled",
     "Error: (%ErrorText) attempting to frame the transaction on %File."},
    {25, MessageKind::Notice, "No Records", "There are no records available to process."},
    {26, MessageKind::Fatal, "File Access Error", "File %File could not be opened.  Error: %ErrorText."},
    {27, MessageKind::Notice, "Procedure not defined", "The Procedure %Message has not been defined."},
    {28, MessageKind::Notice, "Record was not updated",
     "An error (%ErrorText) was experienced when making changes to the %File file."},
    {29, MessageKind::Fatal, "Key was not built", "Error: (%ErrorText) repairing key for %File."},
    {30, MessageKind::Notice, "Invalid Key", "%File key file is invalid. Key must be rebuilt."},
    {31, MessageKind::Notice, "Record not read",
     "A record held by another station was encountered reading from the %File file."},
    {33, MessageKind::Notice, "Referential Integrity Delete Error",
     "This record is referenced from the file %File. This record cannot be deleted while these references exist."},
    {34, MessageKind::Notice, "Referential Integrity Update Error",
     "This record is referenced from the file %File. Linking field(s) have been restricted from change and have been reset to original values."},
    {35, MessageKind::Question, "Auto Increment Error",
     "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?"},
    {36, MessageKind::Question, "Record Delete Error",
     "An error was experienced deleting this record. Do you want to try to delete it again?"},
    {37, MessageKind::Question, "Record Update Error",
     "An error was experienced changing this record. Do you want to try to save again?"},
    {38, MessageKind::Question, "Save Record", "Do you want to save the changes to this record?"},
    {39, MessageKind::Question, "Beginning of File Error",
     "The beginning of the file %File was encountered. Do you want to start again from the end of the file?"},
    {40, MessageKind::Question, "End of File Error",
     "The end of the file %File was encountered. Do you want to start again from the beginning?"},
    {41, MessageKind::Notice, "Invalid Request", "This form cannot be used to update a record"},
    {42, MessageKind::Fatal, "File Usage Error", "Attempt to use file (%File) before it was opened"},
    {43, MessageKind::Notice, "View Open Error",
     "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored."},
    // Refusals of the record layer: the value cannot be stored as typed.
    {101, MessageKind::Notice, "Field Value Error",
     "The value of %Field is too long: it can hold at most %Message characters."},
    {102, MessageKind::Notice, "Field Value Error",
     "The value of %Field holds the character %Message, which cannot be stored."},
    {103, MessageKind::Notice, "Field Value Error", "The value of %Field must be a whole number."},
    {104, MessageKind::Notice, "Field Value Error", "The value of %Field can have at most %Message decimals."},
    {105, MessageKind::Notice, "Field Value Error",
     "The value of %Field has too many digits: at most %Message before the decimal point and %Decimals after it."},
    {106, MessageKind::Notice, "Field Value Error", "The value of %Field is not a valid date: %Message."},
    {107, MessageKind::Notice, "File Layout Error",
     "File %File does not have the record layout of this program.|Error: %ErrorText."},
    {108, MessageKind::Notice, "Field Value Error", "The value of %Field has too many digits: at most %Message."},
    {109, MessageKind::Notice, "Value Required", "%Field cannot be left blank."},
    {110, MessageKind::Notice, "Field Value Error",
     "The amount of %Field cannot be negative: the NR4 summary has no sign, and the tax authority refuses negative amounts."},
    // A value another program wrote into a record file that its field cannot hold.
    {111, MessageKind::Notice, "Stored Value Error",
     "Record %Record of file %File holds in %Field a value that does not fit it: %Message.|It is not used."},
    // A lookup file that another program cut short: addresses cannot be checked.
    {112, MessageKind::Notice, "Lookup File Error",
     "The lookup file %File lists no provinces of Canada or no states of the United States, so addresses cannot be checked.|Install the program again to restore the file."},
    // A payer's count of recipients is a short field: it is never stored cut.
    {113, MessageKind::Notice, "Too Many Recipients",
     "The payer %Payer would have %Count recipients on file; a payer can have at most %Message."},
    // A copied payer or recipient holds a code that the lookup file does not list.
    {114, MessageKind::Notice, "Code Not Listed",
     "The payer %Payer holds \"%Value\" in %Field, a code that the lookup file %File does not list.|Nothing of this payer was copied."},
    {115, MessageKind::Notice, "Code Not Listed",
     "The recipient %Recipient of the payer %Payer holds \"%Value\" in %Field, a code that the lookup file %File does not list.|Nothing of this payer was copied."},
    // A number of a fixed shape, such as an account the tax authority gives.
    {116, MessageKind::Notice, "Field Value Error",
     "The value of %Field must have the form %Message (A a letter, 9 a digit, X either)."},
    // A data directory on a database server: no password is kept in a settings file.
    {117, MessageKind::Notice, "Connection Setting Error",
     "The data directory setting %File holds a password.|Remove it from the setting: the password is read from the PostgreSQL password file (pgpass) or from PGPASSWORD."},
};

}  // namespace

// The span points into a constexpr array of static storage, so it, and every MessageEntry pointer
// a table returns from it, stays valid until the program ends. Its length comes from the array
// itself: a new entry needs no count changed elsewhere, only its place in the id order.
std::span<const MessageEntry> englishMessageEntries() { return {kEntries, std::size(kEntries)}; }

}  // namespace nr4::shell::detail
