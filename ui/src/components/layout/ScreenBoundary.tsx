import { PlugZap, RotateCw, TriangleAlert } from "lucide-react";
import { Component, type ReactNode } from "react";
import { isCodeLoadFailure, retryFailedScreens } from "../../lib/retryableLazy";
import { Button } from "../ui/button";

interface State {
  error: unknown;
  attempt: number;
}

/**
 * Catches what a screen throws while it is shown, above all a screen whose code could not be
 * fetched because the program has stopped, and offers to try again instead of a blank page.
 */
export class ScreenBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error };
  }

  componentDidCatch(error: unknown): void {
    console.error("screen:", error);
  }

  private retry = () => {
    retryFailedScreens();
    this.setState((s) => ({ error: null, attempt: s.attempt + 1 }));
  };

  render() {
    const { error, attempt } = this.state;
    if (error === null) return <ErrorFree key={attempt}>{this.props.children}</ErrorFree>;
    const lost = isCodeLoadFailure(error);
    const Icon = lost ? PlugZap : TriangleAlert;
    return (
      <div role="alert" data-testid="screen-failure" className="flex h-full w-full flex-col items-center justify-center gap-3 p-6 text-center">
        <Icon className="h-10 w-10 text-muted-foreground" aria-hidden="true" />
        <h2 className="text-lg font-semibold">{lost ? "Keine Verbindung zum Programm" : "Diese Ansicht konnte nicht angezeigt werden."}</h2>
        <p className="max-w-md text-sm text-muted-foreground">
          {lost
            ? "Die Ansicht konnte nicht geladen werden, weil Talmora nicht antwortet. Ist das Programm noch geöffnet? Starten Sie es gegebenenfalls neu und versuchen Sie es dann erneut."
            : "Beim Anzeigen ist ein Fehler aufgetreten. Ihre gespeicherten Daten sind davon nicht betroffen."}
        </p>
        <Button onClick={this.retry}>
          <RotateCw aria-hidden="true" />
          Erneut versuchen
        </Button>
      </div>
    );
  }
}

function ErrorFree({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
