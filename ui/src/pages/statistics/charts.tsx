import { useState, type ReactNode } from "react";
import { Legend, Pie, PieChart, Tooltip } from "recharts";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { eurLabel, germanNumber, type CountPoint } from "./chartSeries";

// Axis texts, grid lines, slice borders and the hover band follow the colour theme; the chart
// library writes fixed light-theme colours into its SVG attributes (and into the axis texts'
// inline style, hence the important rule), which these rules override.
export const THEMED_CHART = [
  "[&_.recharts-cartesian-axis-tick-value]:fill-muted-foreground!",
  "[&_.recharts-cartesian-axis-line]:stroke-border",
  "[&_.recharts-cartesian-axis-tick-line]:stroke-border",
  "[&_.recharts-cartesian-grid_line]:stroke-border",
  "[&_.recharts-sector]:stroke-card",
  "[&_.recharts-tooltip-cursor]:fill-muted",
  // Slice labels and legend texts in the series colours are too dim on the dark background; there
  // they take the text colour and the slices and swatches alone carry the series colour.
  "dark:[&_.recharts-pie-label-text]:fill-foreground!",
  "dark:[&_.recharts-legend-item-text]:text-foreground!",
  // Slice labels outside the ring may reach into the card's padding rather than be cut off.
  "[&_.recharts-surface]:overflow-visible",
].join(" ");

export const TOOLTIP_STYLE = {
  contentStyle: {
    background: "hsl(var(--popover))",
    border: "1px solid hsl(var(--border))",
    borderRadius: "0.5rem",
    color: "hsl(var(--popover-foreground))",
  },
  itemStyle: { color: "hsl(var(--popover-foreground))" },
  labelStyle: { color: "hsl(var(--popover-foreground))" },
};

// Legends keep the order of the series (the library would sort them by name); the figures
// appear at once, without growing in.
export const euroTooltip = (value: unknown) => eurLabel(Number(value));

export function ChartCard({ title, testId, children }: { title: string; testId: string; children: ReactNode }) {
  return (
    <Card data-testid={testId} className="min-w-0">
      <CardHeader className="pb-2">
        <CardTitle className="text-base">{title}</CardTitle>
      </CardHeader>
      <CardContent className={THEMED_CHART}>{children}</CardContent>
    </Card>
  );
}

export function NoData({ height }: { height: number }) {
  return (
    <div className="flex items-center justify-center text-sm text-muted-foreground" style={{ height }}>
      Keine Daten vorhanden
    </div>
  );
}

export function Ring({
  points,
  colors,
  height,
  inner,
  outer,
  format,
}: {
  points: CountPoint[];
  colors: readonly string[];
  height: number;
  inner: number;
  outer: number;
  format?: (value: number) => string;
}) {
  // The legend goes below the chart rather than inside it: inside, it takes its height from the
  // ring's area, and a label under the ring (one of two equal halves) falls onto it.
  const [legendBox, setLegendBox] = useState<HTMLDivElement | null>(null);
  if (points.length === 0) return <NoData height={height} />;
  const data = points.map((p, i) => ({ ...p, fill: colors[i % colors.length] }));
  const show = format ?? germanNumber;
  return (
    <>
      <PieChart responsive style={{ width: "100%", height }} margin={{ top: 0, bottom: 0, left: 0, right: 0 }}>
        <Pie
          data={data}
          dataKey="value"
          nameKey="name"
          innerRadius={inner}
          outerRadius={outer}
          paddingAngle={3}
          isAnimationActive={false}
        />
        <Tooltip {...TOOLTIP_STYLE} formatter={(v) => show(Number(v))} />
        {/* Name and figure in the legend below the ring, where no card edge can cut them. */}
        {legendBox && (
          <Legend
            itemSorter={null}
            portal={legendBox}
            formatter={(name, entry) => `${String(name)}: ${show(Number((entry.payload as { value?: unknown } | undefined)?.value))}`}
          />
        )}
      </PieChart>
      <div ref={setLegendBox} />
    </>
  );
}

export function Heading({ children }: { children: ReactNode }) {
  return <h2 className="text-lg font-semibold">{children}</h2>;
}
