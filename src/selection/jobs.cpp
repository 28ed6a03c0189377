/*
 * Gives each batch job number its bilingual name, found by a linear search of one constant table.
 */
#include "selection/jobs.h"

#include "shell/texts.h"

namespace nr4::selection {
namespace {

struct JobName {
    int tagNumber;
    shell::Text name;
};

// Tag numbers must be unique, as the first match wins, but names need not be: payerLabels (110)
// and recipientLabels (605) share one, so a name does not identify a job.
constexpr JobName jobNames[] = {
    {job::transferData, {"Transfer Data", "Transfert des Données"}},
    {job::auditReport, {"Audit Report", "Rapport Vérification"}},
    {job::recipientList, {"Recipient List", "Liste des Bénéficiaires"}},
    {job::reconciliation, {"Reconciliation Report", "Rapport Réconciliation"}},
    {job::consentForm, {"T1013 Consent Form", "T1013 Consentement"}},
    {job::summary, {"NR4 Summary", "Sommaire NR4"}},
    {job::electronicReturn, {"Make RevCan Diskette", "Faire Disquette RevCan"}},
    {job::payerLabels, {"Mailing Labels", "Étiquettes d'adresse"}},
    {job::exportRecipients, {"Export Recipients", "Exportation des Bénéficiaires"}},
    {job::slips, {"NR4 Slips", "Feuillets NR4"}},
    {job::recipientLabels, {"Mailing Labels", "Étiquettes d'adresse"}},
};

}  // namespace

std::string jobName(int tagNumber, Language language)
{
    for (const auto& j : jobNames)
        if (j.tagNumber == tagNumber)
            return j.name.in(language);
    // A number not in the table, such as 108, gives an empty string.
    return {};
}

}  // namespace nr4::selection
