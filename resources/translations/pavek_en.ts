<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>pavek::AboutDlg</name>
    <message>
        <source>A propos ...</source>
        <translation>About ...</translation>
    </message>
    <message>
        <source>Logiciel de backup PC/AMIGA</source>
        <translation>PC/AMIGA backup software</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>pavek::BackupMenu</name>
    <message>
        <source>&amp;Backup</source>
        <translation>&amp;Backup</translation>
    </message>
    <message>
        <source>&amp;Exclure...</source>
        <translation>&amp;Exclude...</translation>
    </message>
    <message>
        <source>&amp;Comparer</source>
        <translation>&amp;Compare</translation>
    </message>
    <message>
        <source>Comparer</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Aucune différence entre le backup et %1.</source>
        <translation>No difference between the backup and %1.</translation>
    </message>
    <message>
        <source>%1 différence(s) entre le backup et %2 :</source>
        <translation>%1 difference(s) between the backup and %2:</translation>
    </message>
    <message>
        <source>&amp;Depuis un backup...</source>
        <translation>&amp;Since a backup...</translation>
    </message>
    <message>
        <source>Appliquer les &amp;suppressions</source>
        <translation>Apply &amp;deletions</translation>
    </message>
    <message>
        <source>À la restauration d&apos;un backup incrémental avec « R/S arbre », supprime aussi ce qu&apos;il dit supprimé depuis le backup qu&apos;il suit</source>
        <translation>When an incremental backup is restored with “R/S arbre”, also deletes what it records as deleted since the backup it follows</translation>
    </message>
</context>
<context>
    <name>pavek::ExclusionsDialog</name>
    <message>
        <source>Exclure</source>
        <translation>Exclude</translation>
    </message>
    <message>
        <source>Motifs à laisser de côté, un par ligne (* ? [a-z], comme tar --exclude) :
*.o  build/  .git  /tmp (depuis la racine du lecteur)</source>
        <translation>Patterns to leave out, one per line (* ? [a-z], as tar --exclude):
*.o  build/  .git  /tmp (from the drive&apos;s root)</translation>
    </message>
    <message>
        <source>Exclure le contenu des caches (CACHEDIR.TAG)</source>
        <translation>Exclude the contents of caches (CACHEDIR.TAG)</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>pavek::FrameStrings</name>
    <message>
        <source>Changer la taille de la fenêtre.</source>
        <translation>Change the size of the window.</translation>
    </message>
    <message>
        <source>Déplacer la fenêtre.</source>
        <translation>Move the window.</translation>
    </message>
    <message>
        <source>Réduire en un icône.</source>
        <translation>Reduce the window to an icon.</translation>
    </message>
    <message>
        <source>Elargir la fenêtre à sa taille maximum.</source>
        <translation>Enlarge the window to its largest size.</translation>
    </message>
    <message>
        <source>Passer à la fenêtre suivante.</source>
        <translation>Switch to the next window.</translation>
    </message>
    <message>
        <source>Fermer la fenêtre.</source>
        <translation>Close the window.</translation>
    </message>
    <message>
        <source>Revenir à la taille précédente.</source>
        <translation>Give the window back its previous size.</translation>
    </message>
    <message>
        <source>Ouvrir la liste des tâches</source>
        <translation>Open the task list</translation>
    </message>
</context>
<context>
    <name>pavek::HelpBrowser</name>
    <message>
        <source>Page introuvable</source>
        <translation>Page not found</translation>
    </message>
    <message>
        <source>Cette page de l&apos;aide n&apos;existe pas&amp;nbsp;: %1</source>
        <translation>This help page does not exist: %1</translation>
    </message>
    <message>
        <source>Retour au sommaire</source>
        <translation>Back to the contents</translation>
    </message>
</context>
<context>
    <name>pavek::HelpViewer</name>
    <message>
        <source>&amp;Sommaire</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>&lt; &amp;Précédent</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>S&amp;uivant &gt;</source>
        <translation>&amp;Forward &gt;</translation>
    </message>
    <message>
        <source>Aide de PAVEK Backup/Restore</source>
        <translation>PAVEK Backup/Restore Help</translation>
    </message>
    <message>
        <source>Aide de PAVEK Backup/Restore - %1</source>
        <translation>PAVEK Backup/Restore Help - %1</translation>
    </message>
</context>
<context>
    <name>pavek::IncrementDialog</name>
    <message>
        <source>Depuis un backup</source>
        <translation>Since a backup</translation>
    </message>
    <message>
        <source>Les prochains backups ne sauveront que ce qui a changé depuis un backup fait avec l&apos;arbre. Choisissez le lecteur où insérer son dernier disk ; pour une chaîne, choisissez le backup complet, puis chaque incrémental dans l&apos;ordre.</source>
        <translation>The next backups will save only what changed since a backup made with the tree. Choose the drive where its last disk goes; for a chain, choose the full backup, then each incremental one in order.</translation>
    </message>
    <message>
        <source>Actuellement : %1</source>
        <translation>Now: %1</translation>
    </message>
    <message>
        <source>&amp;Lecteur :</source>
        <translation>&amp;Drive:</translation>
    </message>
    <message>
        <source>Lire le &amp;backup</source>
        <translation>&amp;Read the backup</translation>
    </message>
    <message>
        <source>Backup &amp;complet</source>
        <translation>&amp;Full backup</translation>
    </message>
    <message>
        <source>&amp;Annuler</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Sommes de contrôle : relire les fichiers de même taille et de même date (dates peu sûres)</source>
        <translation>Check&amp;sums: read again the files of the same size and date (dates not to be trusted)</translation>
    </message>
</context>
<context>
    <name>pavek::ProgressFigures</name>
    <message>
        <source>%1 octets</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1 Ko</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 Mo</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 Go</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>reste %1</source>
        <translation>%1 left</translation>
    </message>
</context>
<context>
    <name>pavek::QtUiServices</name>
    <message>
        <source>Requete</source>
        <translation>Request</translation>
    </message>
</context>
<context>
    <name>pavek::SDIDecFrame</name>
    <message>
        <source>Mode restore</source>
        <translation>Restore mode</translation>
    </message>
    <message>
        <source>%1 - Mode restore</source>
        <translation>%1 - Restore mode</translation>
    </message>
    <message>
        <source>Un backup ou une restauration est en cours : arrêtez-le depuis sa fenêtre avant de quitter.</source>
        <translation>A backup or a restore is running: stop it from its window before quitting.</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Voulez-vous vraiment quitter l&apos;application ?</source>
        <translation>Do you really want to quit the application?</translation>
    </message>
    <message>
        <source>Vous pouvez retirer le disk.</source>
        <translation>You can take the disk out.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>pavek::TInstallWindow</name>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>Disk %1</source>
        <translation>Disk %1</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Voulez-vous arreter ?</source>
        <translation>Do you want to stop?</translation>
    </message>
</context>
<context>
    <name>pavek::pavekApp</name>
    <message>
        <source>Exception inconnue</source>
        <translation>Unknown exception</translation>
    </message>
    <message>
        <source>Exception</source>
        <translation>Exception</translation>
    </message>
</context>
<context>
    <name>pavek::pavekTDLGClient</name>
    <message>
        <source>&amp;Efface fichier(s).</source>
        <translation>&amp;Erase file(s).</translation>
    </message>
    <message>
        <source>&amp;Déplace fichier(s).</source>
        <translation>&amp;Move file(s).</translation>
    </message>
    <message>
        <source>&amp;Copie fichier(s).</source>
        <translation>&amp;Copy file(s).</translation>
    </message>
    <message>
        <source>&amp;Renommer fichier(s)</source>
        <translation>&amp;Rename file(s)</translation>
    </message>
    <message>
        <source>&amp;Nouveau répertoire.</source>
        <translation>&amp;New folder.</translation>
    </message>
    <message>
        <source>&amp;Voir attributs.</source>
        <translation>&amp;View attributes.</translation>
    </message>
    <message>
        <source>Taille Sélection</source>
        <translation>Selection size</translation>
    </message>
    <message>
        <source>Répertoires sources</source>
        <translation>Source folders</translation>
    </message>
    <message>
        <source>C&amp;harge select.</source>
        <translation>&amp;Load select.</translation>
    </message>
    <message>
        <source>&amp;Sauve select.</source>
        <translation>&amp;Save select.</translation>
    </message>
    <message>
        <source>Lecteur selec</source>
        <translation>Drive select</translation>
    </message>
    <message>
        <source>&amp;Nom archive</source>
        <translation>Archive &amp;name</translation>
    </message>
    <message>
        <source>R/S arbr&amp;e</source>
        <translation>R/S &amp;tree</translation>
    </message>
    <message>
        <source>Rec&amp;urs dir</source>
        <translation>Rec&amp;urse dirs</translation>
    </message>
    <message>
        <source>&amp;Formater rap.</source>
        <translation>Quick f&amp;ormat</translation>
    </message>
    <message>
        <source>Co&amp;mpression</source>
        <translation>Co&amp;mpression</translation>
    </message>
    <message>
        <source>&amp;Protèger</source>
        <translation>&amp;Protect</translation>
    </message>
    <message>
        <source>Bac&amp;kup</source>
        <translation>Bac&amp;kup</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>&amp;A propos</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>E&amp;tendre select.</source>
        <translation>E&amp;xpand select.</translation>
    </message>
    <message>
        <source>Efface sé&amp;lect.</source>
        <translation>Remo&amp;ve select.</translation>
    </message>
    <message>
        <source>Efface t&amp;out</source>
        <translation>Cl&amp;ear all</translation>
    </message>
    <message>
        <source>Eten&amp;dre tout</source>
        <translation>Expan&amp;d all</translation>
    </message>
    <message>
        <source>Rafra&amp;ichit</source>
        <translation>Refres&amp;h</translation>
    </message>
    <message>
        <source>Répertoire parcouru</source>
        <translation>Folder browsed</translation>
    </message>
    <message>
        <source>&amp;Gest. Fichier</source>
        <translation>&amp;Files</translation>
    </message>
    <message>
        <source>Ces éléments ne sont sur aucun lecteur et n&apos;ont pas été ajoutés :</source>
        <translation>These items are on no drive and were not added:</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation>Catalogue</translation>
    </message>
</context>
</TS>
