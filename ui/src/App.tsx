import { useEffect, useState } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AppShell } from "./components/layout/AppShell";
import { FullSpinner } from "./components/ui/spinner";
import { Dashboard } from "./pages/Dashboard";
import { Onboarding } from "./pages/Onboarding";
import { Placeholder } from "./pages/Placeholder";
import { setCurrentClub, setOnboarded, useAppState } from "./store/appState";
import { clubStore, fetchClubs } from "./store/clubStore";

// Screens still to come, with their final paths and titles (see Placeholder).
const LATER_SCREENS: ReadonlyArray<{ path: string; title: string }> = [
  { path: "/members", title: "Mitglieder" },
  { path: "/members/:id", title: "Mitglied" },
  { path: "/groups", title: "Gruppen & Abteilungen" },
  { path: "/groups/:id", title: "Gruppe" },
  { path: "/calendar", title: "Kalender" },
  { path: "/calendar/:id", title: "Termin" },
  { path: "/messages", title: "Nachrichten" },
  { path: "/messages/:id", title: "Nachricht" },
  { path: "/finances", title: "Beitragsverwaltung" },
  { path: "/cashbook", title: "Kassenbuch" },
  { path: "/sepa", title: "SEPA-Lastschrift" },
  { path: "/donation-receipts", title: "Spendenquittungen" },
  { path: "/documents", title: "Dokumente" },
  { path: "/statistics", title: "Statistiken" },
  { path: "/settings", title: "Einstellungen" },
  { path: "/backup", title: "Backup & Wiederherstellung" },
];

function OnboardingRoute() {
  const onboarded = useAppState((s) => s.isOnboarded);
  return onboarded ? <Navigate to="/" replace /> : <Onboarding />;
}

function WorkingArea() {
  const onboarded = useAppState((s) => s.isOnboarded);
  return onboarded ? <AppShell /> : <Navigate to="/onboarding" replace />;
}

export function App() {
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    void fetchClubs().then(() => {
      if (!live) return;
      const { clubs, error } = clubStore.get();
      if (error) console.error("list_clubs:", error);
      // The club list comes ordered by name: the first one is the club to work on.
      if (clubs.length > 0) {
        setOnboarded(true);
        setCurrentClub(clubs[0].id, clubs[0].name);
      }
      setReady(true);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!ready) return <FullSpinner text="Wird geladen..." />;

  return (
    <HashRouter>
      <Routes>
        <Route path="/onboarding" element={<OnboardingRoute />} />
        <Route element={<WorkingArea />}>
          <Route index element={<Dashboard />} />
          {LATER_SCREENS.map((s) => (
            <Route key={s.path} path={s.path} element={<Placeholder title={s.title} />} />
          ))}
          <Route path="*" element={<Navigate to="/" replace />} />
        </Route>
      </Routes>
    </HashRouter>
  );
}
